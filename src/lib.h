// The attribute's entry point: `#[pinfut]` / `#[pinfut(?Send)]` on a trait or
// a trait impl. Shared by the compiler bridge and the command-line expander.
#ifndef PINFUT_LIB_H_
#define PINFUT_LIB_H_

#include "token/token.h"

namespace pinfut {

// `args`: the tokens between the attribute's parentheses (empty for
// `#[pinfut]`). `input`: the annotated item with its other attributes.
// Returns the item that replaces the input, or only a `compile_error!`
// invocation. Keeps no state; the same inputs give the same output.
TokenStream pinfut(const TokenStream& args, const TokenStream& input);

}  // namespace pinfut

#endif  // PINFUT_LIB_H_
