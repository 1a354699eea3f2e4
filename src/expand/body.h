// Rewriting an `async fn` body into `Box::pin(async move { ... })`: the
// receiver and the by-value parameters are moved into the future, the user's
// statements run inside, and a typed `__ret` fixes the future's output type.
#ifndef PINFUT_EXPAND_BODY_H_
#define PINFUT_EXPAND_BODY_H_

#include "expand/context.h"
#include "syntax/node.h"

namespace pinfut {

// Replaces the statements of `block` (a Block) by the async wrapper.
// `signature` must be the method's signature as written, `async` included
// (run this before `transform_sig`); without `async` nothing is changed.
void transform_block(Context context, const Node& signature, Node& block);

// Every `impl Trait` in `type` becomes `_` at the `impl` keyword's span.
void replace_impl_trait_with_infer(Node& type);

// Whether `type` names `Self::NAME` for an associated type of the impl block
// defined as an `impl Trait` type. Always false in a trait.
bool contains_associated_type_impl_trait(Context context, const Node& type);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_BODY_H_
