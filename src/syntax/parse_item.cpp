#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_file(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_item(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_trait_item(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_impl_item(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_signature(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_item_trait(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_item_impl(ParseStream& input) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
