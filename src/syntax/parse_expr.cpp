#include "syntax/parser.h"

namespace pinfut {

Result<Node> parse_expr(ParseStream& input) {
  return input.error("not implemented yet");
}

Result<Node> parse_expr_no_struct(ParseStream& input) {
  return input.error("not implemented yet");
}

}  // namespace pinfut
