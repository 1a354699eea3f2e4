#include "syntax/print.h"

#include "support/inline_stack.h"

namespace pinfut {
namespace {

// Appends the tokens of the children of `root` (and, when `with_group`, its
// own group around them).
TokenRange print_node(Tree& tree, NodeId root, bool with_group) {
  TokenBuffer& out = tree.tokens();
  auto begin = static_cast<uint32_t>(out.size());
  struct Frame {
    NodeId node;
    uint32_t next;
    // The group opened for a delimited node, closed when it is done.
    TokenId group;
  };
  // The group token is copied whole (delimiter, span, origin and how a
  // fragment's group is rebuilt), its content being what follows.
  auto open = [&](NodeId node) { return tree.delimited(node) ? out.add_token_copy(tree.group(node)) : TokenId{}; };
  InlineStack<Frame, 32> stack;
  stack.push_back({root, 0, with_group ? open(root) : TokenId{}});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == tree.child_count(frame.node)) {
      if (frame.group.valid()) out.close_group(frame.group);
      stack.pop_back();
      continue;
    }
    Element e = tree.child(frame.node, frame.next++);
    if (e.is_token()) {
      // Most are leaves: one token copied, its `end` its own.
      if (out[e.token()].is_group()) {
        out.add_copy(out, e.token());
      } else {
        out.add_token_copy(e.token());
      }
    } else {
      NodeId child = e.node();
      TokenId group = open(child);
      // Invalidates `frame`; it is not used again in this iteration.
      stack.push_back({child, 0, group});
    }
  }
  return {begin, static_cast<uint32_t>(out.size())};
}

}  // namespace

TokenRange print(Tree& tree, Element root) {
  if (root.is_token()) {
    TokenBuffer& out = tree.tokens();
    auto begin = static_cast<uint32_t>(out.size());
    out.add_copy(out, root.token());
    return {begin, static_cast<uint32_t>(out.size())};
  }
  if (!root.is_node()) return {};
  return print_node(tree, root.node(), true);
}

TokenRange print_children(Tree& tree, NodeId node) { return print_node(tree, node, false); }

}  // namespace pinfut
