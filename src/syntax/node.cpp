/*
 * Holds the out-of-line part of Node: its copy and move members, lookups from a kind to its
 * category and name, searches among direct children, and the spans at either end of a node. The
 * searches stop at the first match and do not descend, whereas the span functions recurse until
 * they meet a token or a delimited node.
 */
#include "syntax/node.h"

namespace pinfut {

Node::Node(const Node& other) = default;
Node::Node(Node&& other) noexcept = default;
Node& Node::operator=(const Node& other) = default;
Node& Node::operator=(Node&& other) noexcept = default;
Node::~Node() = default;

NodeCategory category_of(NodeKind kind) {
  switch (kind) {
#define PINFUT_NODE(category, name, snake) \
  case NodeKind::name:                     \
    return NodeCategory::category;
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
  }
  return NodeCategory::Other;
}

std::string_view name_of(NodeKind kind) {
  switch (kind) {
#define PINFUT_NODE(category, name, snake) \
  case NodeKind::name:                     \
    return #name;
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
  }
  return "?";
}

// The pointer refers into `children`, so adding or removing children may invalidate it.
Node* Node::child(NodeKind k) {
  for (Node& c : children) {
    if (c.kind == k) return &c;
  }
  return nullptr;
}

// Casting const away is sound because the other overload modifies nothing, and the result becomes
// const again.
const Node* Node::child(NodeKind k) const { return const_cast<Node*>(this)->child(k); }

Node* Node::child_ident(std::string_view name) {
  for (Node& c : children) {
    if (c.is_ident(name)) return &c;
  }
  return nullptr;
}

const Node* Node::child_ident(std::string_view name) const {
  return const_cast<Node*>(this)->child_ident(name);
}

size_t Node::index_of(NodeKind k) const {
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].kind == k) return i;
  }
  return children.size();
}

Span first_span(const Node& node, Span fallback) {
  if (node.is_token()) return node.token.span;
  // A delimited node has one span for its whole group, so first_span() and last_span() agree on
  // it.
  if (node.delimited) return node.group_span;
  for (const Node& c : node.children) {
    if (!c.empty()) return first_span(c, fallback);
  }
  return fallback;
}

Span last_span(const Node& node, Span fallback) {
  if (node.is_token()) return node.token.span;
  if (node.delimited) return node.group_span;
  for (size_t i = node.children.size(); i-- > 0;) {
    if (!node.children[i].empty()) return last_span(node.children[i], fallback);
  }
  return fallback;
}

}  // namespace pinfut
