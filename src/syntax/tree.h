// The syntax tree: a lossless concrete tree whose nodes live in one arena and
// refer to the tokens of a `TokenBuffer` by id.
//
// A node has a kind and an ordered list of children; each child is an
// `Element`, either another node or a token. A token child that is a group
// stands for the whole group as it is (an unparsed macro body, an
// attribute's content). A node whose kind is a delimited construct (a block,
// a parameter list, ...) names the group token it came from, whose
// delimiter and span it carries, and holds the group's content as its
// children.
//
// Printing a node is emitting its tokens in order, wrapping the children of
// delimited nodes in their group: parse then print gives the input token for
// token, spans included. Passes change the tree in place: they replace
// children, edit child lists and add nodes and tokens, all as handles; the
// arena is freed at once when the expansion ends.
//
// The layout of each kind's children, and its named fields, are in
// node_kinds.def; `ast.h` gives typed views over them.
#ifndef PINFUT_SYNTAX_TREE_H_
#define PINFUT_SYNTAX_TREE_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "base/pod_vector.h"
#include "token/token.h"

namespace pinfut {

enum class NodeKind : uint8_t {
#define PINFUT_NODE(category, name, ...) name,
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
};

enum class NodeCategory : uint8_t { Other, Type, Pat, Expr, Stmt, Item, TraitItem, ImplItem };

NodeCategory category_of(NodeKind kind);
std::string_view name_of(NodeKind kind);

struct NodeId {
  static constexpr uint32_t kInvalid = UINT32_MAX;
  uint32_t index = kInvalid;

  constexpr bool valid() const { return index != kInvalid; }
  constexpr bool operator==(const NodeId&) const = default;
};

// A child: a node or a token, in four bytes.
class Element {
 public:
  // No element: what an absent field reads as.
  constexpr Element() = default;
  constexpr Element(NodeId node) : bits_(node.valid() ? node.index : kNone) {}  // NOLINT: implicit by design
  constexpr Element(TokenId token) : bits_(token.valid() ? token.index | kTokenBit : kNone) {}  // NOLINT: implicit

  constexpr bool valid() const { return bits_ != kNone; }
  constexpr bool is_node() const { return (bits_ & kTokenBit) == 0; }
  constexpr bool is_token() const { return (bits_ & kTokenBit) != 0 && bits_ != kNone; }
  constexpr NodeId node() const { return is_node() ? NodeId{bits_} : NodeId{}; }
  constexpr TokenId token() const { return is_token() ? TokenId{bits_ & ~kTokenBit} : TokenId{}; }
  constexpr bool operator==(const Element&) const = default;

 private:
  static constexpr uint32_t kTokenBit = 0x80000000u;
  static constexpr uint32_t kNone = 0xFFFFFFFFu;
  uint32_t bits_ = kNone;
};

// Tokens kept in static storage, as `TokenBuffer::add_static` takes them:
// each token's text range is one of `text`, its `end` counted from the
// first token.
struct StaticTokens {
  std::span<const Token> tokens;
  std::string_view text;
  // The tokens at their top level, and whether one of those is a group.
  uint32_t top_level = 0;
  bool has_group = false;
};

class Tree {
 public:
  // `tokens` must outlive the tree; the tree adds the tokens it makes to it.
  explicit Tree(TokenBuffer& tokens) : tokens_(&tokens) {}
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  TokenBuffer& tokens() { return *tokens_; }
  const TokenBuffer& tokens() const { return *tokens_; }
  const Token& token(TokenId id) const { return (*tokens_)[id]; }

  // Nodes.
  NodeKind kind(NodeId node) const { return nodes_[node.index].kind; }
  bool is(NodeId node, NodeKind k) const { return node.valid() && nodes_[node.index].kind == k; }
  bool is(Element e, NodeKind k) const { return e.is_node() && is(e.node(), k); }
  NodeCategory category(NodeId node) const { return category_of(kind(node)); }
  // The group token a delimited node came from (or was made with), whose
  // delimiter and span are the node's; invalid for every other node.
  TokenId group(NodeId node) const { return nodes_[node.index].group; }
  bool delimited(NodeId node) const { return nodes_[node.index].group.valid(); }
  // Valid until the next node or child is added anywhere in the tree.
  std::span<const Element> children(NodeId node) const {
    const NodeData& n = nodes_[node.index];
    return {elements_.data() + n.first, n.count};
  }
  size_t child_count(NodeId node) const { return nodes_[node.index].count; }
  Element child(NodeId node, size_t index) const { return elements_[nodes_[node.index].first + index]; }
  size_t node_count() const { return nodes_.size(); }

  // Element tests.
  // A token child that is the plain identifier keyword `k`.
  bool is_keyword(Element e, Keyword k) const { return e.is_token() && token(e.token()).is(k); }
  bool is_punct(Element e, char ch) const { return e.is_token() && token(e.token()).is_punct(ch); }
  // The first child of kind `k` / keyword token `k` / punct `ch`, or
  // invalid.
  NodeId find(NodeId node, NodeKind k) const;
  TokenId find(NodeId node, Keyword k) const;
  TokenId find_punct(NodeId node, char ch) const;
  // Index of the first child equal to `e`, or `child_count`.
  size_t index_of(NodeId node, Element e) const;
  // Index of the first child that is no Attribute node.
  size_t after_attributes(NodeId node) const;

  // Building. The children are copied into the arena.
  NodeId add(NodeKind kind, std::span<const Element> children);
  NodeId add(NodeKind kind, std::initializer_list<Element> children) {
    return add(kind, std::span<const Element>(children.begin(), children.size()));
  }
  // A delimited node for `group` (a group token, input or made).
  NodeId add_delimited(NodeKind kind, TokenId group, std::span<const Element> children);
  // A delimited node with a new group token.
  NodeId add_group(NodeKind kind, Delimiter delimiter, Span span, std::span<const Element> children);
  // A FixedTokens node for `run`, whose tokens and text must outlive the
  // tree (a template's, kept as long as the program).
  NodeId add_fixed(StaticTokens run);
  // The tokens of a FixedTokens node.
  StaticTokens fixed_tokens(NodeId node) const;

  // Editing in place. Children lists move to the end of the arena when they
  // grow; the node keeps its id.
  void set_kind(NodeId node, NodeKind kind) { nodes_[node.index].kind = kind; }
  void set_group(NodeId node, TokenId group) { nodes_[node.index].group = group; }
  void set_children(NodeId node, std::span<const Element> children);
  void replace(NodeId node, size_t index, Element e) { elements_[nodes_[node.index].first + index] = e; }
  void insert(NodeId node, size_t index, Element e) { insert(node, index, std::span<const Element>(&e, 1)); }
  void insert(NodeId node, size_t index, std::span<const Element> elements);
  void append(NodeId node, Element e) { insert(node, child_count(node), e); }
  void erase(NodeId node, size_t index, size_t count = 1);
  // A copy of `node` and every node under it; tokens are shared.
  NodeId deep_copy(NodeId node);

  // New tokens, for the passes.
  TokenId add_ident(std::string_view text, Span span) { return tokens_->add_ident(text, span); }
  TokenId add_punct(char ch, Span span, Spacing spacing = Spacing::Alone) {
    return tokens_->add_punct(ch, spacing, span);
  }

  // The span of the first and of the last token of an element (the group
  // span for delimited nodes and group tokens); `fallback` for a node that
  // prints nothing.
  Span first_span(Element e, Span fallback = Span::call_site()) const;
  Span last_span(Element e, Span fallback = Span::call_site()) const;
  // True for a node that prints nothing (an empty slot).
  bool prints_nothing(Element e) const;

  // For the parser's backtracking: everything added after a mark is
  // dropped by `truncate` to it. Only what nothing else refers to yet may be
  // dropped.
  struct Mark {
    uint32_t nodes;
    uint32_t elements;
  };
  Mark mark() const { return {static_cast<uint32_t>(nodes_.size()), static_cast<uint32_t>(elements_.size())}; }
  void truncate(Mark mark);

 private:
  struct NodeData {
    NodeKind kind;
    TokenId group;
    uint32_t first;
    uint32_t count;
  };

  uint32_t append_elements(std::span<const Element> list);
  void copy_fixed(NodeId from, NodeId to);

  // The tokens of a FixedTokens node, beside the node: few nodes have any.
  struct Fixed {
    uint32_t node;
    StaticTokens run;
  };

  TokenBuffer* tokens_;
  PodVector<NodeData> nodes_;
  PodVector<Element> elements_;
  // By node, in the order the nodes were made.
  PodVector<Fixed> fixed_;
  // The entry `fixed_tokens` found last.
  mutable size_t last_fixed_ = SIZE_MAX;
};

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_TREE_H_
