// How a method's parameters reach its future: decided once, for the
// signature (the name each has there) and the body (the statements that
// bind it), which both rewrite them.
#ifndef PINFUT_EXPAND_PARAMS_H_
#define PINFUT_EXPAND_PARAMS_H_

#include <cstddef>
#include <cstdint>

#include "syntax/tree.h"

namespace pinfut {

// `__argN` for the parameter at `index` (the receiver counted), located at
// the pattern and resolved at the mixed site, so that the signature and the
// body name the same binding without clashing with user names.
TokenId positional_arg(Tree& tree, size_t index, NodeId pattern);

// How a typed parameter reaches the future, decided once for the signature
// (the name it has there) and the body (the statements that bind it).
// Native `async fn` moves every argument into the future and binds its
// pattern from there, so a pattern's unbound parts (`_`, `..`) are dropped
// after the body, and `ref` bindings borrow from the moved value.
enum class ParamBinding : uint8_t {
  // A reference type: copied into the future as it is, the pattern kept in
  // the signature and no statement.
  Kept,
  // `x` or `mut x`: `x` in the signature, `let [mut] x = x;`.
  Ident,
  // `ref x`, `ref mut x` or `x @ PAT`, at any type: `x` in the signature,
  // `let [mut] x = x; let PATTERN = x;` (`mut` when PATTERN borrows mutably).
  IdentPattern,
  // `_`: `__argN` in the signature, `let __argN = __argN;`.
  Wildcard,
  // Any other pattern: `[mut] __argN` in the signature,
  // `let [mut] __argN = __argN; let PATTERN = __argN;`.
  Destructured,
};

// The binding of a FnArg. One without a pattern or type is Kept.
ParamBinding param_binding(const Tree& tree, NodeId fn_arg);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_PARAMS_H_
