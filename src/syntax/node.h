// The syntax tree: a lossless concrete tree. Every node has a kind and an
// ordered list of children; leaves are `Token` nodes holding one token tree
// exactly as it came in (an unparsed group, such as a macro body, is one
// leaf). A node whose kind stands for a delimited construct (a block, a
// parameter list, ...) carries that group's delimiter and span itself and
// holds the group's content as its children.
//
// Printing a node is therefore just emitting its leaves in order, wrapping
// the children of delimited nodes in their group: parse then print gives the
// input token for token, spans included. Passes change the tree in place;
// they replace nodes or edit child lists of the nodes they own.
//
// The layout of each kind's children is documented in node_kinds.def.
#ifndef PINFUT_SYNTAX_NODE_H_
#define PINFUT_SYNTAX_NODE_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "token/token.h"

namespace pinfut {

enum class NodeKind : uint8_t {
#define PINFUT_NODE(category, name, snake) name,
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
};

enum class NodeCategory : uint8_t { Other, Type, Pat, Expr, Stmt, Item, TraitItem, ImplItem };

NodeCategory category_of(NodeKind kind);
std::string_view name_of(NodeKind kind);

struct Node {
  NodeKind kind = NodeKind::Token;
  // A delimited node's group: its delimiter and span.
  bool delimited = false;
  Delimiter delimiter = Delimiter::Parenthesis;
  Span group_span;
  // The leaf token of a `Token` node.
  TokenTree token;
  std::vector<Node> children;

  Node() = default;
  // Out of line: a node owns a token and a list of nodes, and the implicit
  // members, inlined (recursively, for the list) wherever a node is moved or
  // dies, were a large share of the parse functions' code.
  Node(const Node& other);
  Node(Node&& other) noexcept;
  Node& operator=(const Node& other);
  Node& operator=(Node&& other) noexcept;
  ~Node();

  explicit Node(NodeKind k) : kind(k) {}
  // A leaf.
  explicit Node(const TokenTree& t) : token(t) {}
  explicit Node(TokenTree&& t) : token(std::move(t)) {}

  static Node leaf(TokenTree token) { return Node(std::move(token)); }
  static Node group(NodeKind kind, Delimiter delimiter, Span span) {
    Node n(kind);
    n.delimited = true;
    n.delimiter = delimiter;
    n.group_span = span;
    return n;
  }

  bool is(NodeKind k) const { return kind == k; }
  bool is_token() const { return kind == NodeKind::Token; }
  // A leaf holding the plain identifier (or keyword) `name`.
  bool is_ident(std::string_view name) const { return is_token() && token.is_ident(name); }
  bool is_punct(char ch) const { return is_token() && token.is_punct(ch); }
  // True for a node without children that prints nothing (an empty Slot).
  bool empty() const { return !is_token() && !delimited && children.empty(); }

  // The first child of the given kind, or null.
  Node* child(NodeKind k);
  const Node* child(NodeKind k) const;
  // The first leaf child that is the identifier/keyword `name`, or null.
  Node* child_ident(std::string_view name);
  const Node* child_ident(std::string_view name) const;
  // Index of the first child of kind `k`, or `children.size()`.
  size_t index_of(NodeKind k) const;

  // By reference: a node is moved once, into the list, not first into a
  // parameter (nodes are moved out of line).
  void push(Node&& child) { children.push_back(std::move(child)); }
  void push(const Node& child) { children.push_back(child); }
  // Leaves are built in place.
  void push(TokenTree&& token) { children.emplace_back(std::move(token)); }
  void push(const TokenTree& token) { children.emplace_back(token); }
};

// The span of the first and of the last token of a node (the group span for
// delimited nodes); `fallback` for a node that prints nothing.
Span first_span(const Node& node, Span fallback = Span::call_site());
Span last_span(const Node& node, Span fallback = Span::call_site());

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_NODE_H_
