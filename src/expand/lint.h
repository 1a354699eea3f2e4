// The `allow` attributes appended to every rewritten method, for the lints
// the generated code would otherwise trigger.
#ifndef PINFUT_EXPAND_LINT_H_
#define PINFUT_EXPAND_LINT_H_

#include "syntax/node.h"

namespace pinfut {

// For methods with a body, and for bodiless impl declarations. Every token
// at the call site; each call builds a new Attribute node, which callers
// that need many copy.
Node lint_suppress_with_body();
// For trait methods without a default body.
Node lint_suppress_without_body();

}  // namespace pinfut

#endif  // PINFUT_EXPAND_LINT_H_
