#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_generics(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_generic_param(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_where_clause(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_bound_lifetimes(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_bounds(ParseStream& input, bool) {
  return input.error("not implemented yet");
}

Result<Node> parse_bound(ParseStream& input) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
