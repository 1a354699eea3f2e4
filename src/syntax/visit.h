// Visitors over the syntax tree (CRTP), walking with an explicit stack: a
// tree of any depth, a left-leaning chain of ten thousand `+` included, is
// visited in constant native stack.
//
// `Visitor<Derived>` has one hook per node kind, `Walk visit_<kind>(NodeId)`,
// whose default enters the node's children. A derived visitor overrides the
// hooks it cares about and says what happens next: `Walk::Children` goes on
// into the node's children, `Walk::Skip` leaves them out, `Walk::Stop` ends
// the whole walk. Category hooks (`visit_type`, `visit_pat`, `visit_expr`,
// `visit_stmt`, `visit_item`, `visit_trait_item`, `visit_impl_item`) run
// before the kind's own hook and by default forward to it, so one override
// can catch every type, every nested item, and so on. Token children reach
// `visit_token(parent, index, token)`, identifiers then `visit_ident`.
// Children are visited in source order.
//
// A hook may edit the node it was given (its kind, its child list) before
// its children are visited, and may replace a token child through its
// parent and index; it must not edit the child lists of the nodes above it.
#ifndef PINFUT_SYNTAX_VISIT_H_
#define PINFUT_SYNTAX_VISIT_H_

#include <type_traits>

#include "base/inline_stack.h"
#include "syntax/tree.h"

namespace pinfut {

enum class Walk : uint8_t { Children, Skip, Stop };

template <class Derived>
class Visitor {
 public:
  // Visits `root` and everything under it.
  void walk(Element root) {
    if (root.is_token()) {
      derived().visit_token(NodeId{}, 0, root.token());
      return;
    }
    if (!root.is_node() || derived().visit(root.node()) != Walk::Children) return;
    struct Frame {
      NodeId node;
      uint32_t next;
    };
    InlineStack<Frame, 32> stack;
    stack.push_back({root.node(), 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next >= tree_->child_count(frame.node)) {
        stack.pop_back();
        continue;
      }
      NodeId parent = frame.node;
      uint32_t index = frame.next++;
      Element e = tree_->child(parent, index);
      Walk next = e.is_token() ? derived().visit_token(parent, index, e.token()) : derived().visit(e.node());
      if (next == Walk::Stop) return;
      if (next == Walk::Children && e.is_node()) stack.push_back({e.node(), 0});
    }
  }

  // Dispatches `node` to its category hook.
  Walk visit(NodeId node) {
    switch (category_of(tree_->kind(node))) {
      case NodeCategory::Type:
        return derived().visit_type(node);
      case NodeCategory::Pat:
        return derived().visit_pat(node);
      case NodeCategory::Expr:
        return derived().visit_expr(node);
      case NodeCategory::Stmt:
        return derived().visit_stmt(node);
      case NodeCategory::Item:
        return derived().visit_item(node);
      case NodeCategory::TraitItem:
        return derived().visit_trait_item(node);
      case NodeCategory::ImplItem:
        return derived().visit_impl_item(node);
      case NodeCategory::Other:
        break;
    }
    return visit_kind(node);
  }

  Walk visit_type(NodeId node) { return visit_kind(node); }
  Walk visit_pat(NodeId node) { return visit_kind(node); }
  Walk visit_expr(NodeId node) { return visit_kind(node); }
  Walk visit_stmt(NodeId node) { return visit_kind(node); }
  Walk visit_item(NodeId node) { return visit_kind(node); }
  Walk visit_trait_item(NodeId node) { return visit_kind(node); }
  Walk visit_impl_item(NodeId node) { return visit_kind(node); }

  Walk visit_token(NodeId parent, size_t index, TokenId token) {
    if (tree_->token(token).is_ident()) return derived().visit_ident(parent, index, token);
    return Walk::Children;
  }
  Walk visit_ident(NodeId, size_t, TokenId) { return Walk::Children; }

#define PINFUT_NODE(category, name, snake, ...) \
  Walk visit_##snake(NodeId) { return Walk::Children; }
#include "syntax/node_kinds.def"
#undef PINFUT_NODE

  // The kind's own hook, skipping the category hook. Kinds whose hook the
  // visitor leaves as it is share one answer, rather than each getting a
  // call of its own.
  Walk visit_kind(NodeId node) {
    switch (tree_->kind(node)) {
#define PINFUT_NODE(category, name, snake, ...)                    \
  case NodeKind::name:                                             \
    if constexpr (overrides<decltype(&Derived::visit_##snake)>) {  \
      return derived().visit_##snake(node);                        \
    }                                                              \
    break;
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
    }
    return Walk::Children;
  }

 protected:
  explicit Visitor(Tree& tree) : tree_(&tree) {}
  Tree& tree() { return *tree_; }
  const Tree& tree() const { return *tree_; }

 private:
  // A hook the visitor declares itself has the visitor's member type; an
  // inherited one has this class's.
  template <class Hook>
  static constexpr bool overrides = !std::is_same_v<Hook, Walk (Visitor::*)(NodeId)>;

  Derived& derived() { return static_cast<Derived&>(*this); }

  Tree* tree_;
};

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_VISIT_H_
