#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_block(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Ok> parse_block_content(ParseStream& input, Node&) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
