/*
 * Compares identifiers by raw flag and text, and builds on that a name list without duplicates and
 * a resumable walk that matches declared lifetimes against used ones.
 */
#include "expand/context.h"

#include "syntax/ast.h"

namespace pinfut {

bool same_ident(const TokenBuffer& tokens, TokenId a, TokenId b) {
  const Token& x = tokens[a];
  const Token& y = tokens[b];
  return x.is_ident() && y.is_ident() && x.raw == y.raw && tokens.text(x) == tokens.text(y);
}

void AssocTypeSet::insert(const TokenBuffer& tokens, TokenId name) {
  if (!contains(tokens, name)) names_.push_back(name);
}

bool AssocTypeSet::contains(const TokenBuffer& tokens, TokenId name) const {
  for (TokenId n : names_) {
    if (same_ident(tokens, n, name)) return true;
  }
  return false;
}

NodeId Context::LifetimeCursor::next() {
  std::span<const Element> params = tree_->children(generics_);
  while (index_ < params.size()) {
    // The index moves on before any test, so a skipped or returned parameter is not visited again:
    // a match at index 2 leaves 3 for the next call.
    Element param = params[index_++];
    if (!tree_->is(param, NodeKind::LifetimeParam)) continue;
    ast::Lifetime declared = ast::LifetimeParam(*tree_, param).lifetime();
    if (!declared) continue;
    for (NodeId u : used_) {
      TokenId name = ast::Lifetime(*tree_, u).name();
      if (name.valid() && declared.name().valid() && same_ident(tree_->tokens(), declared.name(), name)) {
        return declared.id();
      }
    }
  }
  return {};
}

}  // namespace pinfut
