// Pieces of the expression grammar that statements and match arms share
// with expressions (parse_expr.cpp implements them, parse_stmt.cpp uses
// them). Not part of the library's interface.
#ifndef PINFUT_SYNTAX_PARSE_EXPR_INTERNAL_H_
#define PINFUT_SYNTAX_PARSE_EXPR_INTERNAL_H_

#include <cstddef>

#include "syntax/parse_stream.h"
#include "syntax/tree.h"

namespace pinfut::expr_internal {

// An expression that starts a statement or forms a match arm's body. There
// a block-like expression is complete by itself unless `.` or `?` follows,
// so `if a {} -1` is an `if` and then `-1`. The Attribute nodes built since
// `attrs` (which the caller already read) go to the leftmost operand; the
// expression then takes their place. `complete` says whether a block-like
// expression was left as it stood: it ends the statement or match arm
// without `;` or `,`.
bool parse_stmt_expr(ParseStream& input, ParseStream::Marker attrs, bool& complete);

// Finishes an expression whose first operand is already built as the one
// node since `lhs` (a macro invocation at statement start): postfix
// operators, then the Attribute nodes built from `attrs` up to `lhs` are
// attached, then binary operators, ranges and assignment. The expression
// is then the one node built since `attrs`.
bool parse_expr_rest(ParseStream& input, ParseStream::Marker attrs, ParseStream::Marker lhs);

// `ident !` at `ahead` (not `!=`) where the identifier may name a macro:
// not a keyword, except the old-edition macros `try!` and `await!`.
bool peek_macro_name(const ParseStream& input, size_t ahead = 0);
// `!` at `ahead` that is not the start of `!=`.
bool peek_macro_bang(const ParseStream& input, size_t ahead);
// `.` (not `..`) or `?`: what continues a block-like expression or a braced
// macro invocation at statement start into a longer expression.
bool peek_postfix_continuation(const ParseStream& input);
// A Macro node whose body is in braces.
bool is_braced_macro(const Tree& tree, NodeId macro);
// Takes the next token, an identifier, as a Path of that one segment.
void take_single_ident_path(ParseStream& input);

}  // namespace pinfut::expr_internal

#endif  // PINFUT_SYNTAX_PARSE_EXPR_INTERNAL_H_
