// The attribute's entry point: `#[pinfut]` / `#[pinfut(?Send)]` on a trait or
// a trait impl. Shared by the compiler bridge and the command-line expander.
#ifndef PINFUT_EXPAND_ENTRY_H_
#define PINFUT_EXPAND_ENTRY_H_

#include "bridge/encoder_hints.h"
#include "token/token.h"

namespace pinfut {

// `args`: the tokens between the attribute's parentheses (empty for
// `#[pinfut]`); `item`: the annotated item with its other attributes; both
// ranges of `tokens`. Appends the item that replaces the input, or only a
// `compile_error!` invocation, to `tokens` and returns its range. Nothing
// but the parser recurses, and it bounds its own depth (kMaxParseDepth):
// groups the parser never reads, such as a macro's body, may nest as deep
// as they come. Keeps no state; the same inputs give the same output.
// With `hints`, also fills those for the encoder; the tokens are the same
// without them.
TokenRange pinfut(TokenBuffer& tokens, TokenRange args, TokenRange item, bridge::EncoderHints* hints = nullptr);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_ENTRY_H_
