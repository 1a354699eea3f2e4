#include "syntax/ast.h"

#if defined(PINFUT_SYNTAX_CHECKS)
#include <cstdio>
#include <cstdlib>
#endif

namespace pinfut {

#if defined(PINFUT_SYNTAX_CHECKS)
void syntax_check_failed(const char* what) {
  std::fprintf(stderr, "syntax check failed: %s\n", what);
  std::abort();
}
#endif

}  // namespace pinfut

namespace pinfut::ast {

NodeId View::child_in(NodeCategory c) const {
  if (!id_.valid()) return {};
  for (Element e : tree_->children(id_)) {
    if (e.is_node() && tree_->category(e.node()) == c) return e.node();
  }
  return {};
}

TokenId View::token_after(Keyword k) const {
  if (!id_.valid()) return {};
  std::span<const Element> list = tree_->children(id_);
  // Stopping one short keeps `list[i + 1]` in range: a keyword that is the last child gives an
  // invalid id.
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (tree_->is_keyword(list[i], k)) return list[i + 1].token();
  }
  return {};
}

TokenId View::child_name() const {
  if (!id_.valid()) return {};
  for (Element e : tree_->children(id_)) {
    if (!e.is_token()) continue;
    const Token& t = tree_->token(e.token());
    // `ref` and `mut` count as identifiers too, so they are passed over: `ref mut x` gives `x`.
    if (t.is_ident() && !t.is(Keyword::Ref) && !t.is(Keyword::Mut)) return e.token();
  }
  return {};
}

TokenId View::child_group() const {
  if (!id_.valid()) return {};
  for (Element e : tree_->children(id_)) {
    if (e.is_token() && tree_->token(e.token()).is_group()) return e.token();
  }
  return {};
}

TokenId View::leading_punct(char ch) const {
  if (!id_.valid() || tree_->child_count(id_) == 0) return {};
  Element first = tree_->child(id_, 0);
  return tree_->is_punct(first, ch) ? first.token() : TokenId{};
}

NodeId View::node_after_punct(char ch) const {
  if (!id_.valid()) return {};
  std::span<const Element> list = tree_->children(id_);
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    if (tree_->is_punct(list[i], ch)) return list[i + 1].node();
  }
  return {};
}

bool is_macro_rules(const Tree& tree, NodeId path) {
  if (tree.child_count(path) != 1) return false;
  TokenId name = PathSegment(tree, tree.child(path, 0)).ident();
  return name.valid() && tree.child_count(tree.child(path, 0).node()) == 1 && tree.token(name).is(Keyword::MacroRules);
}

std::vector<NodeId> fn_params(const Tree& tree, NodeId params) {
  std::vector<NodeId> out;
  for (Element c : tree.children(params)) {
    if (tree.is(c, NodeKind::Receiver) || tree.is(c, NodeKind::FnArg) || tree.is(c, NodeKind::Variadic)) {
      out.push_back(c.node());
    }
  }
  return out;
}

}  // namespace pinfut::ast
