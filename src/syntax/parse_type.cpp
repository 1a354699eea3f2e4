#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_type(ParseStream& input, bool) {
  return input.error("not implemented yet");
}

Result<Node> parse_return_type(ParseStream& input, bool) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
