// Rewriting an `async fn` signature into a plain method that returns the
// pinned, boxed future: `fn f<'life0, 'pinfut>(&'life0 self) -> Pin<Box<dyn
// Future<Output = T> + Send + 'pinfut>> where 'life0: 'pinfut, Self: 'pinfut`.
#ifndef PINFUT_EXPAND_SIGNATURE_H_
#define PINFUT_EXPAND_SIGNATURE_H_

#include <cstddef>

#include "expand/context.h"
#include "syntax/node.h"
#include "token/token.h"

namespace pinfut {

// Rewrites `signature` (a Signature node carrying `async`) in place. A
// signature without `async` is left unchanged.
void transform_sig(Context context, Node& signature, bool has_self, bool has_default, bool no_send);

// `__argN` for the parameter at `index` (the receiver counted), located at
// the pattern and resolved at the mixed site, so that the signature and the
// body name the same binding without clashing with user names.
TokenTree positional_arg(size_t index, const Node& pattern);

// The WhereClause slot of a signature, given a `where` keyword (call site)
// if it had none. Call only right before appending a predicate.
Node& where_clause_or_default(Node& where_clause);

// The parameter nodes of a FnParams node, separators skipped: Receiver,
// FnArg and Variadic nodes in order.
std::vector<Node*> fn_params(Node& params);
std::vector<const Node*> fn_params(const Node& params);

// The pattern and the type of a FnArg (`Attribute* Pat : Type`).
Node& fn_arg_pat(Node& arg);
Node& fn_arg_type(Node& arg);
const Node& fn_arg_pat(const Node& arg);
const Node& fn_arg_type(const Node& arg);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_SIGNATURE_H_
