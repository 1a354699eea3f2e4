#include "expand/params.h"

#include <string>

#include "syntax/ast.h"

namespace pinfut {

ParamBinding param_binding(const Tree& tree, NodeId fn_arg) {
  ast::FnArg arg(tree, fn_arg);
  ast::View pat = arg.pat();
  ast::View type = arg.type();
  if (!pat || !type) return ParamBinding::Kept;
  bool by_reference = type.kind() == NodeKind::TypeReference;
  if (pat.kind() == NodeKind::PatIdent) {
    ast::PatIdent ident(tree, pat.id());
    if (!ident.name().valid()) return ParamBinding::Kept;
    // `ref x: &T` would borrow the outer function's own copy of the
    // reference, which the future cannot hold: it is bound inside.
    if (ident.ref_keyword().valid()) return ParamBinding::IdentPattern;
    if (by_reference) return ParamBinding::Kept;
    return ident.subpattern() ? ParamBinding::IdentPattern : ParamBinding::Ident;
  }
  if (by_reference) return ParamBinding::Kept;
  return pat.kind() == NodeKind::PatWild ? ParamBinding::Wildcard : ParamBinding::Destructured;
}

TokenId positional_arg(Tree& tree, size_t index, NodeId pattern) {
  Span location = tree.first_span(pattern).join(tree.last_span(pattern));
  return tree.add_ident("__arg" + std::to_string(index), Span::mixed_site().located_at(location));
}

}  // namespace pinfut
