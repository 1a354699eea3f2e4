#include "expand/context.h"

namespace pinfut {

std::string ident_key(const TokenTree& ident) { return ident.raw ? "r#" + ident.text : ident.text; }

namespace {

// The identifier leaf of a Lifetime node (`'` then the name).
const TokenTree* lifetime_name(const Node& lifetime) {
  for (const Node& c : lifetime.children) {
    if (c.is_token() && c.token.is_ident()) return &c.token;
  }
  return nullptr;
}

bool same_lifetime_name(const Node& a, const Node& b) {
  const TokenTree* x = lifetime_name(a);
  const TokenTree* y = lifetime_name(b);
  return x != nullptr && y != nullptr && x->text == y->text && x->raw == y->raw;
}

}  // namespace

const Node* Context::LifetimeCursor::next() {
  const std::vector<Node>& params = generics_->children;
  while (index_ < params.size()) {
    const Node& param = params[index_++];
    if (!param.is(NodeKind::LifetimeParam)) continue;
    const Node* declared = param.child(NodeKind::Lifetime);
    if (declared == nullptr) continue;
    for (const Node& u : *used_) {
      if (same_lifetime_name(*declared, u)) return declared;
    }
  }
  return nullptr;
}

}  // namespace pinfut
