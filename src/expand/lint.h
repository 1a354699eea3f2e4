// The `allow` attributes appended to every rewritten method, for the lints
// the generated code would otherwise trigger.
#ifndef PINFUT_EXPAND_LINT_H_
#define PINFUT_EXPAND_LINT_H_

#include <cstdint>

#include "syntax/tree.h"

namespace pinfut {

// Whether the rewrite turns the method's elided lifetimes into a mix of
// named and elided ones that the user did not write (see
// `output_elides_to_elided_input`). Only then does the attribute name the
// compiler's lint on mixed lifetime syntax (by its name and by the name it
// had before 1.89): allowing it on every method would also silence it where
// it reports the user's own signature.
enum class LifetimeSyntax : uint8_t { AsWritten, MixedByRewrite };

// For methods with a body, and for bodiless impl declarations. Every token
// at the call site; each call builds a new Attribute node (which callers
// may put into many methods: nothing edits it afterwards).
NodeId lint_suppress_with_body(Tree& tree, LifetimeSyntax lifetimes);
// For trait methods without a default body.
NodeId lint_suppress_without_body(Tree& tree, LifetimeSyntax lifetimes);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_LINT_H_
