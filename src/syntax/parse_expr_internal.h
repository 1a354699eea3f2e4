// Pieces of the expression grammar that statements and match arms share
// with expressions (parse_expr.cpp implements them, parse_stmt.cpp uses
// them). Not part of the library's interface.
#ifndef PINFUT_SYNTAX_PARSE_EXPR_INTERNAL_H_
#define PINFUT_SYNTAX_PARSE_EXPR_INTERNAL_H_

#include <vector>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut::expr_internal {

struct StmtExpr {
  Node expr;
  // A block-like expression (`if`, `match`, a loop, a block) left as it
  // stood: it ends the statement or match arm without `;` or `,`.
  bool complete = false;
};

// An expression that starts a statement or forms a match arm's body. There
// a block-like expression is complete by itself unless `.` or `?` follows,
// so `if a {} -1` is an `if` and then `-1`. `attrs` (Attribute nodes the
// caller already read) go to the leftmost operand.
Result<StmtExpr> parse_stmt_expr(ParseStream& input, std::vector<Node> attrs);

// Finishes an expression whose first operand `lhs` is already built (a
// macro invocation at statement start): postfix operators, then `attrs`
// are attached, then binary operators, ranges and assignment.
Result<Node> parse_expr_rest(ParseStream& input, Node lhs, std::vector<Node> attrs);

// `ident !` at `ahead` (not `!=`) where the identifier may name a macro:
// not a keyword, except the old-edition macros `try!` and `await!`.
bool peek_macro_name(const ParseStream& input, size_t ahead = 0);
// `!` at `ahead` that is not the start of `!=`.
bool peek_macro_bang(const ParseStream& input, size_t ahead);
// A Path of the single identifier `name`.
Node single_ident_path(Node name);

}  // namespace pinfut::expr_internal

#endif  // PINFUT_SYNTAX_PARSE_EXPR_INTERNAL_H_
