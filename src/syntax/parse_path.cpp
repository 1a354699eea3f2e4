#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_path(ParseStream& input, PathStyle) {
  return input.error("not implemented yet");
}

Result<Ok> parse_qpath(ParseStream& input, PathStyle, Node&) {
  return input.error("not implemented yet");
}

Result<Node> parse_angle_bracketed_args(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_generic_argument(ParseStream& input) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
