// Typed views over syntax nodes, generated from the fields declared in
// node_kinds.def: `ast::Signature(tree, id).return_type()` instead of a
// child read by position. A view is a tree and a node id, copied freely; it
// reads, and the passes edit through the tree with the ids it gives.
//
// A view of an absent node (an invalid id) is false, and so is every field
// read through it. A typed view is of a node of its kind or of none (the
// test builds check it, syntax/checks.h).
#ifndef PINFUT_SYNTAX_AST_H_
#define PINFUT_SYNTAX_AST_H_

#include <vector>

#include "syntax/checks.h"
#include "syntax/tree.h"

namespace pinfut::ast {

class View {
 public:
  View(const Tree& tree, NodeId id) : tree_(&tree), id_(id) {}
  View(const Tree& tree, Element e) : tree_(&tree), id_(e.node()) {}

  explicit operator bool() const { return id_.valid(); }
  NodeId id() const { return id_; }
  // Of a present view only.
  NodeKind kind() const { return tree_->kind(id_); }
  const Tree& tree() const { return *tree_; }
  std::span<const Element> children() const { return id_.valid() ? tree_->children(id_) : std::span<const Element>(); }

 protected:
  NodeId child_node(NodeKind k) const { return id_.valid() ? tree_->find(id_, k) : NodeId{}; }
  NodeId child_in(NodeCategory c) const;
  TokenId child_token(Keyword k) const { return id_.valid() ? tree_->find(id_, k) : TokenId{}; }
  TokenId child_punct(char ch) const { return id_.valid() ? tree_->find_punct(id_, ch) : TokenId{}; }
  TokenId token_after(Keyword k) const;
  TokenId child_name() const;
  TokenId child_group() const;
  TokenId leading_punct(char ch) const;
  NodeId node_after_punct(char ch) const;

 private:
  const Tree* tree_;
  NodeId id_;
};

#define PINFUT_NODE(category, name, ...) class name;
#include "syntax/node_kinds.def"
#undef PINFUT_NODE

// A field of a kind's own view type is a template only so that the view
// named may be defined further down.
#define FIELD(field, finder, argument) PINFUT_AST_FIELD_##finder(field, argument)
#define PINFUT_AST_FIELD_node(field, node_kind) \
  template <class T = node_kind>                 \
  T field() const {                              \
    return T(tree(), child_node(NodeKind::node_kind)); \
  }
#define PINFUT_AST_FIELD_category(field, node_category) \
  View field() const { return View(tree(), child_in(NodeCategory::node_category)); }
#define PINFUT_AST_FIELD_token(field, keyword) \
  TokenId field() const { return child_token(Keyword::keyword); }
#define PINFUT_AST_FIELD_punct(field, ch) \
  TokenId field() const { return child_punct(ch); }
#define PINFUT_AST_FIELD_after(field, keyword) \
  TokenId field() const { return token_after(Keyword::keyword); }
#define PINFUT_AST_FIELD_name(field, unused) \
  TokenId field() const { return child_name(); }
#define PINFUT_AST_FIELD_group(field, unused) \
  TokenId field() const { return child_group(); }
#define PINFUT_AST_FIELD_leading(field, ch) \
  TokenId field() const { return leading_punct(ch); }
#define PINFUT_AST_FIELD_node_after(field, ch) \
  View field() const { return View(tree(), node_after_punct(ch)); }
// The test builds check that a typed view is made of a node of its kind
// (or of none); elsewhere it takes the node as it is.
#if defined(PINFUT_SYNTAX_CHECKS)
#define PINFUT_AST_CONSTRUCTORS(name)                                                          \
  name(const Tree& tree, NodeId id) : View(tree, id) {                                         \
    PINFUT_SYNTAX_CHECK(!id.valid() || tree.is(id, NodeKind::name), "a view of another kind"); \
  }                                                                                            \
  name(const Tree& tree, Element e) : name(tree, e.node()) {}
#else
#define PINFUT_AST_CONSTRUCTORS(name) using View::View;
#endif
#define PINFUT_NODE(category, name, snake, delimiting, layout, ...) \
  class name : public View {                                        \
   public:                                                          \
    PINFUT_AST_CONSTRUCTORS(name)                                   \
    __VA_ARGS__                                                     \
  };
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
#undef FIELD
#undef PINFUT_AST_FIELD_node
#undef PINFUT_AST_FIELD_category
#undef PINFUT_AST_FIELD_token
#undef PINFUT_AST_FIELD_punct
#undef PINFUT_AST_FIELD_after
#undef PINFUT_AST_FIELD_name
#undef PINFUT_AST_FIELD_group
#undef PINFUT_AST_FIELD_leading
#undef PINFUT_AST_FIELD_node_after
#undef PINFUT_AST_CONSTRUCTORS

// A Path that is the single bare word `macro_rules`, as that of a
// `macro_rules! name { ... }` definition.
bool is_macro_rules(const Tree& tree, NodeId path);

// The parameters of a FnParams node, separators skipped: Receiver, FnArg and
// Variadic nodes in order.
std::vector<NodeId> fn_params(const Tree& tree, NodeId params);

}  // namespace pinfut::ast

#endif  // PINFUT_SYNTAX_AST_H_
