#include "syntax/tree.h"

namespace pinfut {

NodeCategory category_of(NodeKind kind) {
  static constexpr NodeCategory kCategories[] = {
#define PINFUT_NODE(category, ...) NodeCategory::category,
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
  };
  // The table and the enum expand the same list in the same order, so the kind's value is its
  // index.
  return kCategories[static_cast<size_t>(kind)];
}

std::string_view name_of(NodeKind kind) {
  static constexpr std::string_view kNames[] = {
#define PINFUT_NODE(category, name, ...) #name,
#include "syntax/node_kinds.def"
#undef PINFUT_NODE
  };
  return kNames[static_cast<size_t>(kind)];
}

NodeId Tree::find(NodeId node, NodeKind k) const {
  for (Element e : children(node)) {
    if (is(e, k)) return e.node();
  }
  return {};
}

TokenId Tree::find(NodeId node, Keyword k) const {
  for (Element e : children(node)) {
    if (is_keyword(e, k)) return e.token();
  }
  return {};
}

TokenId Tree::find_punct(NodeId node, char ch) const {
  for (Element e : children(node)) {
    if (is_punct(e, ch)) return e.token();
  }
  return {};
}

// Elements compare by id, so two tokens with the same text are different children here.
size_t Tree::index_of(NodeId node, Element e) const {
  std::span<const Element> list = children(node);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == e) return i;
  }
  return list.size();
}

size_t Tree::after_attributes(NodeId node) const {
  std::span<const Element> list = children(node);
  size_t i = 0;
  while (i < list.size() && is(list[i], NodeKind::Attribute)) ++i;
  return i;
}

NodeId Tree::add(NodeKind kind, std::span<const Element> children) {
  return add_delimited(kind, TokenId{}, children);
}

// Appends `list` to the arena, which `list` may lie in, and returns where
// it starts.
uint32_t Tree::append_elements(std::span<const Element> list) {
  auto first = static_cast<uint32_t>(elements_.size());
  elements_.append(list.data(), list.size());
  return first;
}

NodeId Tree::add_delimited(NodeKind kind, TokenId group, std::span<const Element> children) {
  uint32_t first = append_elements(children);
  auto id = static_cast<uint32_t>(nodes_.size());
  // An invalid `group` is what marks the node as not delimited.
  nodes_.push_back({kind, group, first, static_cast<uint32_t>(children.size())});
  return {id};
}

NodeId Tree::add_group(NodeKind kind, Delimiter delimiter, Span span, std::span<const Element> children) {
  TokenId group = tokens_->open_group(delimiter, span);
  // Closed at once, so the token's own group is empty: the content lives in the node's children,
  // and printing wraps them in a copy of this token.
  tokens_->close_group(group);
  return add_delimited(kind, group, children);
}

void Tree::set_children(NodeId node, std::span<const Element> children) {
  NodeData& n = nodes_[node.index];
  if (children.size() <= n.count) {
    // In place; `children` may overlap the old list only as a prefix-moving
    // copy, so copy forward.
    for (size_t i = 0; i < children.size(); ++i) elements_[n.first + i] = children[i];
    n.count = static_cast<uint32_t>(children.size());
    return;
  }
  // A temporary node places the longer list at the arena's end; its slice is handed to `node` and
  // its record dropped, while the elements stay. Adding it may move the records, so `n` is not
  // used after this.
  NodeId copy = add(nodes_[node.index].kind, children);
  NodeData& c = nodes_[copy.index];
  NodeData& target = nodes_[node.index];
  target.first = c.first;
  target.count = c.count;
  nodes_.pop_back();
}

void Tree::insert(NodeId node, size_t index, std::span<const Element> elements) {
  NodeData n = nodes_[node.index];
  // `elements` may lie in the arena, which the insertion moves.
  std::vector<Element> added(elements.begin(), elements.end());
  if (n.first + n.count == elements_.size()) {
    // The last list of the arena grows where it is: appending to one list
    // again and again costs no copy of it each time.
    elements_.insert(n.first + index, added.data(), added.size());
  } else {
    std::vector<Element> list;
    list.reserve(n.count + added.size());
    list.insert(list.end(), elements_.data() + n.first, elements_.data() + n.first + index);
    list.insert(list.end(), added.begin(), added.end());
    list.insert(list.end(), elements_.data() + n.first + index, elements_.data() + n.first + n.count);
    // With lists at slots 0-1, 2-4 and 5-7, inserting one element into the first writes three at
    // slot 8 and leaves 0-1 unused. The next insertion into it then finds 8 + 3 equal to the
    // arena's size and grows in place.
    nodes_[node.index].first = append_elements(list);
  }
  nodes_[node.index].count = n.count + static_cast<uint32_t>(added.size());
}

void Tree::erase(NodeId node, size_t index, size_t count) {
  NodeData& n = nodes_[node.index];
  // Closes the gap by moving the tail down: erasing index 0 of three moves slots 1 and 2 to 0 and
  // 1. `index + count` must not exceed the child count.
  for (size_t i = index; i + count < n.count; ++i) elements_[n.first + i] = elements_[n.first + i + count];
  n.count -= static_cast<uint32_t>(count);
}

NodeId Tree::add_fixed(StaticTokens run) {
  NodeId node = add(NodeKind::FixedTokens, std::span<const Element>());
  fixed_.push_back({node.index, run});
  return node;
}

StaticTokens Tree::fixed_tokens(NodeId node) const {
  // Printing asks in about the order the nodes were made.
  size_t next = last_fixed_ + 1;
  if (next < fixed_.size() && fixed_[next].node == node.index) {
    last_fixed_ = next;
    return fixed_[next].run;
  }
  // Nodes are numbered in the order they are made, and so are the entries.
  size_t low = 0;
  size_t high = fixed_.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (fixed_[middle].node < node.index) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == fixed_.size() || fixed_[low].node != node.index) return {};
  last_fixed_ = low;
  return fixed_[low].run;
}

NodeId Tree::deep_copy(NodeId root) {
  NodeId copy = add_delimited(kind(root), group(root), children(root));
  if (kind(root) == NodeKind::FixedTokens) copy_fixed(root, copy);
  // Nodes whose children still point at the originals, copied breadth first.
  std::vector<NodeId> pending{copy};
  while (!pending.empty()) {
    NodeId node = pending.back();
    pending.pop_back();
    for (size_t i = 0; i < child_count(node); ++i) {
      Element e = child(node, i);
      if (!e.is_node()) continue;
      NodeId original = e.node();
      NodeId made = add_delimited(kind(original), group(original), children(original));
      if (kind(original) == NodeKind::FixedTokens) copy_fixed(original, made);
      replace(node, i, made);
      pending.push_back(made);
    }
  }
  return copy;
}

bool Tree::prints_nothing(Element e) const {
  return e.is_node() && !delimited(e.node()) && child_count(e.node()) == 0 && kind(e.node()) != NodeKind::FixedTokens;
}

Span Tree::first_span(Element e, Span fallback) const {
  for (;;) {
    if (e.is_token()) return token(e.token()).span;
    if (!e.is_node()) return fallback;
    NodeId node = e.node();
    if (delimited(node)) return token(group(node)).span;
    if (kind(node) == NodeKind::FixedTokens) return Span::call_site();
    Element next;
    for (Element c : children(node)) {
      if (!prints_nothing(c)) {
        next = c;
        break;
      }
    }
    e = next;
  }
}

Span Tree::last_span(Element e, Span fallback) const {
  for (;;) {
    if (e.is_token()) return token(e.token()).span;
    if (!e.is_node()) return fallback;
    NodeId node = e.node();
    if (delimited(node)) return token(group(node)).span;
    if (kind(node) == NodeKind::FixedTokens) return Span::call_site();
    Element next;
    std::span<const Element> list = children(node);
    for (size_t i = list.size(); i-- > 0;) {
      if (!prints_nothing(list[i])) {
        next = list[i];
        break;
      }
    }
    e = next;
  }
}

void Tree::copy_fixed(NodeId from, NodeId to) { fixed_.push_back({to.index, fixed_tokens(from)}); }

void Tree::truncate(Mark mark) {
  nodes_.truncate(mark.nodes);
  elements_.truncate(mark.elements);
  size_t fixed = fixed_.size();
  while (fixed > 0 && fixed_[fixed - 1].node >= mark.nodes) --fixed;
  fixed_.truncate(fixed);
}

}  // namespace pinfut
