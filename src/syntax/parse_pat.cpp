#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_pat(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_pat_no_top_alt(ParseStream& input) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
