// Mutable visitors over the syntax tree (CRTP).
//
// `VisitMut<Derived>` has one hook per node kind, `visit_<kind>(Node&)`,
// whose default walks all children in source order. A derived visitor
// overrides the hooks it cares about; an override that does not call
// `walk(node)` stops the descent there. Category hooks (`visit_type`,
// `visit_pat`, `visit_expr`, `visit_stmt`, `visit_item`, `visit_trait_item`,
// `visit_impl_item`) run before the kind's own hook and by default forward to
// it, so one override can catch every type, every nested item, and so on.
// Leaf identifiers reach `visit_ident(TokenTree&)`.
//
// A hook may replace the node it was given (assign to it) but must not insert
// into or erase from the child list being walked.
#ifndef PINFUT_SYNTAX_VISIT_MUT_H_
#define PINFUT_SYNTAX_VISIT_MUT_H_

#include <type_traits>

#include "syntax/node.h"

namespace pinfut {

template <class Derived>
class VisitMut {
 public:
  // Dispatches `node` to its category hook, then to its kind's hook.
  void visit(Node& node) {
    switch (category_of(node.kind)) {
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
        return visit_kind(node);
    }
  }

  // Visits every child in order.
  void walk(Node& node) {
    for (Node& child : node.children) derived().visit(child);
  }

  void visit_type(Node& node) { visit_kind(node); }
  void visit_pat(Node& node) { visit_kind(node); }
  void visit_expr(Node& node) { visit_kind(node); }
  void visit_stmt(Node& node) { visit_kind(node); }
  void visit_item(Node& node) { visit_kind(node); }
  void visit_trait_item(Node& node) { visit_kind(node); }
  void visit_impl_item(Node& node) { visit_kind(node); }

  void visit_token(Node& node) {
    if (node.token.is_ident()) derived().visit_ident(node.token);
  }
  void visit_ident(TokenTree&) {}

#define PINFUT_NODE(category, name, snake) \
  void visit_##snake(Node& node) { walk(node); }
#define PINFUT_LEAF(category, name, snake)
#include "syntax/node_kinds.def"
#undef PINFUT_NODE

  // The kind's own hook, skipping the category hook. Kinds whose hook the
  // visitor leaves as it is share one walk, rather than each getting an
  // inlined copy of it.
  void visit_kind(Node& node) {
    switch (node.kind) {
#define PINFUT_NODE(category, name, snake)                                  \
  case NodeKind::name:                                                      \
    if constexpr (overrides<decltype(&Derived::visit_##snake)>) {         \
      return derived().visit_##snake(node);                                 \
    }                                                                       \
    break;
#define PINFUT_LEAF(category, name, snake) \
  case NodeKind::name:                     \
    return derived().visit_##snake(node);
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
    }
    walk(node);
  }

 protected:
  VisitMut() = default;

 private:
  // A hook the visitor declares itself has the visitor's member type; an
  // inherited one has this class's.
  template <class Hook>
  static constexpr bool overrides = !std::is_same_v<Hook, void (VisitMut::*)(Node&)>;

  Derived& derived() { return static_cast<Derived&>(*this); }
};

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_VISIT_MUT_H_
