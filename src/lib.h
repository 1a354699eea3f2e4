// The attribute's entry point: `#[pinfut]` / `#[pinfut(?Send)]` on a trait or
// a trait impl. Shared by the compiler bridge and the command-line expander.
#ifndef PINFUT_LIB_H_
#define PINFUT_LIB_H_

#include <cstddef>

#include "token/token.h"

namespace pinfut {

// How many groups deep the annotated item may nest. The parser bounds its own
// recursion far below this, but unparsed tokens (macro bodies) are copied,
// scanned and printed by code that recurses once per level; this bound is
// what keeps the engine's stack use fixed.
inline constexpr size_t kMaxInputNesting = 1024;

// `args`: the tokens between the attribute's parentheses (empty for
// `#[pinfut]`). `input`: the annotated item with its other attributes.
// Returns the item that replaces the input, or only a `compile_error!`
// invocation: an item nested more than kMaxInputNesting groups deep gets
// "nesting is too deep" at the first group too deep. Keeps no state; the
// same inputs give the same output.
TokenStream pinfut(const TokenStream& args, const TokenStream& input);

}  // namespace pinfut

#endif  // PINFUT_LIB_H_
