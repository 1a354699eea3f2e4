// Pieces shared by the grammar files for attributes, paths, generics, types
// and patterns. Not part of the parser's interface: other grammar areas go
// through parser.h.
#ifndef PINFUT_SYNTAX_PARSE_TYPE_INTERNAL_H_
#define PINFUT_SYNTAX_PARSE_TYPE_INTERNAL_H_

#include "syntax/parse_stream.h"

namespace pinfut::type_internal {

// An identifier that may name a path segment: any non-keyword, a raw
// identifier, one of the path keywords `crate`, `self`, `super`, `Self`,
// or `try` (an identifier in the 2015 edition).
// `_` is not one. Null is not one.
bool is_path_segment_ident(const Token* token);

// The next tokens can begin a path: a segment identifier, `::` or `<`.
bool peek_path_start(const ParseStream& input);

// The next tokens can begin one bound of a `Bounds` list.
bool peek_bound_start(const ParseStream& input);

// A literal expression as written in patterns and const arguments: a
// literal, `true`, `false`, or `-` directly followed by a literal.
bool peek_literal_expr(const ParseStream& input);
// Builds ExprLit, or ExprUnary(`-` ExprLit) for a negated literal; fails
// unless `peek_literal_expr`.
bool parse_literal_expr(ParseStream& input);

// A const argument: a literal expression or a block.
bool peek_const_arg(const ParseStream& input);
// ExprLit / ExprUnary, or a Block (the braces of `{ N + 1 }`).
bool parse_const_arg(ParseStream& input);

// Appends the modifiers, binder and path of a trait bound (the content of a
// TraitBound, parenthesised or not) to the children built since `bound`. A
// `for<...>` binder already built there is kept; a second one is read after
// the modifiers only when the first is missing.
bool parse_trait_bound_into(ParseStream& input, ParseStream::Marker bound);

// Continues a Bounds list whose first bound is built: appends
// (`+` Bound)* `+`? while a `+` follows.
bool parse_more_bounds(ParseStream& input);

}  // namespace pinfut::type_internal

#endif  // PINFUT_SYNTAX_PARSE_TYPE_INTERNAL_H_
