// The attribute's entry point: `#[pinfut]` / `#[pinfut(?Send)]` on a trait or
// a trait impl. Shared by the compiler bridge and the command-line expander.
#ifndef PINFUT_EXPAND_ENTRY_H_
#define PINFUT_EXPAND_ENTRY_H_

#include <cstddef>

#include "token/token.h"

namespace pinfut {

// How many groups deep the annotated item may nest. Everything but the
// parser walks tokens and trees without recursion; the parser bounds its own
// depth, and this bound keeps an input that only nests (a macro body) from
// being read at all.
inline constexpr size_t kMaxInputNesting = 1024;

// `args`: the tokens between the attribute's parentheses (empty for
// `#[pinfut]`); `item`: the annotated item with its other attributes; both
// ranges of `tokens`. Appends the item that replaces the input, or only a
// `compile_error!` invocation, to `tokens` and returns its range: an item
// nested more than kMaxInputNesting groups deep gets "nesting is too deep"
// at the first group too deep. Keeps no state; the same inputs give the
// same output.
TokenRange pinfut(TokenBuffer& tokens, TokenRange args, TokenRange item);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_ENTRY_H_
