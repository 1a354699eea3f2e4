// Tokens back to readable Rust source.
//
// The printer is token-faithful: lexing its output gives the same tokens
// (identifiers, literals, punctuation with its joint/alone spacing, groups
// with their delimiters). Invisible groups have no text, so only their content
// is printed and re-lexing yields the content without the group.
//
// Layout, kept deliberately simple (`rustfmt` is the tool for real formatting):
// - joint punctuation is always printed joined, and a space or line break
//   goes wherever the lexer needs one to keep two tokens apart;
// - no space inside `(..)`, `[..]` and a use tree's `::{..}`; none after `.`,
//   `::`, `#`, `$`, a prefix `&` `&&` `*` `-` `!` `?` `~` `@`, a generic `<`
//   or a closure's opening `|`; none before `,` `;` `.` `:` `::`, a macro's
//   `!`, the `?` operator, a generic `<` `>`, a closure's closing `|` or the
//   operator after a macro repetition `$(..)`; none between a name and its
//   `(` or `[`, nor after `$name:`; a space everywhere else;
// - a brace group is broken over indented lines when its top level holds a
//   `;`, a brace group or an attribute (items, blocks, match arms); inside it,
//   a line ends after each `;`, attribute, brace group (unless `else`, an
//   operator or a generic `>` continues the expression) and `,` (except in generics, `where`
//   clauses and closure parameters). Other brace groups stay on one line as
//   `{ a, b }`.
// A `<` counts as generic where an operand would start (`<T as Tr>::f`),
// after `::`, after `impl` or `for`, after a capitalised name, and after the
// name declared by `fn`, `struct`, `enum`, `union`, `trait` or `type`; every
// other `<` is printed as an operator. An operand starts after nothing, an
// opening delimiter, punctuation, a keyword or a brace group.
#ifndef PINFUT_TOOLS_SUPPORT_RUST_PRINTER_H_
#define PINFUT_TOOLS_SUPPORT_RUST_PRINTER_H_

#include <string>

#include "token/token.h"

namespace pinfut::tools {

// `range` of `tokens` as source text, ending with a line break unless empty.
// Walks the tokens without recursion.
std::string print_rust(const TokenBuffer& tokens, TokenRange range);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_RUST_PRINTER_H_
