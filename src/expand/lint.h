// The `allow` attributes appended to every rewritten method, for the lints
// the generated code would otherwise trigger.
#ifndef PINFUT_EXPAND_LINT_H_
#define PINFUT_EXPAND_LINT_H_

#include "syntax/tree.h"

namespace pinfut {

// For methods with a body, and for bodiless impl declarations. Every token
// at the call site; each call builds a new Attribute node (which callers
// may put into many methods: nothing edits it afterwards).
NodeId lint_suppress_with_body(Tree& tree);
// For trait methods without a default body.
NodeId lint_suppress_without_body(Tree& tree);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_LINT_H_
