// Rewriting an `async fn` signature into a plain method that returns the
// pinned, boxed future: `fn f<'life0, 'pinfut>(&'life0 self) -> Pin<Box<dyn
// Future<Output = T> + Send + 'pinfut>> where 'life0: 'pinfut, Self: 'pinfut`.
#ifndef PINFUT_EXPAND_SIGNATURE_H_
#define PINFUT_EXPAND_SIGNATURE_H_

#include <cstddef>
#include <vector>

#include "expand/context.h"
#include "syntax/tree.h"

namespace pinfut {

// Rewrites `signature` (a Signature node carrying `async`) in place. A
// signature without `async` is left unchanged.
void transform_sig(Tree& tree, Context context, NodeId signature, bool has_self, bool has_default, bool no_send);

// `__argN` for the parameter at `index` (the receiver counted), located at
// the pattern and resolved at the mixed site, so that the signature and the
// body name the same binding without clashing with user names.
TokenId positional_arg(Tree& tree, size_t index, NodeId pattern);

// The parameters of a FnParams node, separators skipped: Receiver, FnArg and
// Variadic nodes in order.
std::vector<NodeId> fn_params(const Tree& tree, NodeId params);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_SIGNATURE_H_
