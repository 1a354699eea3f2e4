// Rewriting an `async fn` body into `Box::pin(async move { ... })`: the
// receiver and the by-value parameters are moved into the future, the user's
// statements run inside, and a typed `__ret` fixes the future's output type.
#ifndef PINFUT_EXPAND_BODY_H_
#define PINFUT_EXPAND_BODY_H_

#include "expand/context.h"
#include "syntax/tree.h"

namespace pinfut {

// Replaces the statements of `block` (a Block) by the async wrapper.
// `signature` must be the method's signature as written, `async` included
// (run this before `transform_sig`); without `async` nothing is changed.
void transform_block(Tree& tree, Context context, NodeId signature, NodeId block);

// Every `impl Trait` in `type` becomes `_` at the `impl` keyword's span. The
// type is changed in place: give it a copy where the original is still
// wanted.
void replace_impl_trait_with_infer(Tree& tree, NodeId type);

// Whether `type` names `Self::NAME` for an associated type of the impl block
// defined as an `impl Trait` type. Always false in a trait.
bool contains_associated_type_impl_trait(const Tree& tree, Context context, NodeId type);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_BODY_H_
