// Rewriting an `async fn` signature into a plain method that returns the
// pinned, boxed future: `fn f<'life0, 'pinfut>(&'life0 self) -> Pin<Box<dyn
// Future<Output = T> + Send + 'pinfut>> where 'life0: 'pinfut, Self: 'pinfut`.
#ifndef PINFUT_EXPAND_SIGNATURE_H_
#define PINFUT_EXPAND_SIGNATURE_H_

#include "expand/context.h"
#include "syntax/tree.h"

namespace pinfut {

// What the rewrite of one signature depends on beyond the signature.
struct SigOptions {
  // The method names `Self` (in its signature or its default body): `Self`
  // outlives the future.
  bool uses_self = false;
  // A trait method with a default body: `Self` is bounded by the auto traits
  // that body's future needs, unless the supertraits state them.
  bool default_body = false;
  // `#[pinfut(?Send)]`: the future is not `Send`, and `Self` gets no auto
  // trait.
  bool no_send = false;
};

// Rewrites `signature` (a Signature node carrying `async`) in place. A
// signature without `async` is left unchanged.
void transform_sig(Tree& tree, Context context, NodeId signature, SigOptions options);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_SIGNATURE_H_
