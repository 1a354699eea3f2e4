#include "syntax/parser.h"

namespace pinfut {

Result<Ok> parse_outer_attributes(ParseStream& input, Node&) {
  return input.error("not implemented yet");
}

Result<Ok> parse_inner_attributes(ParseStream& input, Node&) {
  return input.error("not implemented yet");
}

Result<Node> parse_attribute(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_visibility(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_lifetime(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_macro_after_path(ParseStream& input, Node) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
