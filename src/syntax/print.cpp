#include "syntax/print.h"

#include <span>

#include "base/inline_stack.h"

namespace pinfut {
namespace {

// A copy of the group `group` of `out` and its content. Most such groups
// are a doc comment's three tokens or a short macro body without groups
// inside: their leaves are copied straight from their slots, and what
// follows a first group inside in one call.
void copy_group(TokenBuffer& out, TokenId group) {
  uint32_t end = out[group].end;
  TokenId copy = out.add_token_copy(group);
  uint32_t i = group.index + 1;
  while (i < end && !out.at(i).is_group()) out.add_token_copy({i++});
  if (i < end) out.add_copies(out, {i, end});
  out.close_group(copy);
}

// A FixedTokens node's tokens, copied at once from where they are kept.
[[gnu::noinline]] void print_fixed(Tree& tree, NodeId node, std::vector<PrintedRun>* runs) {
  StaticTokens run = tree.fixed_tokens(node);
  TokenRange printed = tree.tokens().add_static(run.tokens, run.text);
  if (runs != nullptr) runs->push_back({printed, run.text, run.top_level, run.has_group});
}

// Appends the tokens of the children of `root` (and, when `with_group`, its
// own group around them).
TokenRange print_node(Tree& tree, NodeId root, bool with_group, std::vector<PrintedRun>* runs) {
  TokenBuffer& out = tree.tokens();
  auto begin = static_cast<uint32_t>(out.size());
  // Printing adds tokens but no node, so the child lists stay where they
  // are: a frame walks one with a pointer.
  struct Frame {
    const Element* next;
    const Element* end;
    // The group opened for a delimited node, closed when it is done.
    TokenId group;
  };
  // The group token is copied whole (delimiter, span and origin), its
  // content being what follows.
  auto frame_of = [&](NodeId node, bool with_its_group) {
    std::span<const Element> children = tree.children(node);
    TokenId group = with_its_group && tree.delimited(node) ? out.add_token_copy(tree.group(node)) : TokenId{};
    return Frame{children.data(), children.data() + children.size(), group};
  };
  // The node being printed is kept in `frame`, out of the stack, which
  // holds the nodes around it.
  InlineStack<Frame, 32> stack;
  if (tree.kind(root) == NodeKind::FixedTokens) {
    print_fixed(tree, root, runs);
    return {begin, static_cast<uint32_t>(out.size())};
  }
  Frame frame = frame_of(root, with_group);
  for (;;) {
    if (frame.next == frame.end) {
      if (frame.group.valid()) out.close_group(frame.group);
      if (stack.empty()) break;
      frame = stack.back();
      stack.pop_back();
      continue;
    }
    Element e = *frame.next++;
    if (e.is_token()) {
      // Most are leaves: one token copied, its `end` its own.
      if (out[e.token()].is_group()) {
        copy_group(out, e.token());
      } else {
        out.add_token_copy(e.token());
      }
    } else if (tree.kind(e.node()) == NodeKind::FixedTokens) {
      print_fixed(tree, e.node(), runs);
    } else {
      stack.push_back(frame);
      frame = frame_of(e.node(), true);
    }
  }
  return {begin, static_cast<uint32_t>(out.size())};
}

}  // namespace

TokenRange print(Tree& tree, Element root, std::vector<PrintedRun>* runs) {
  if (root.is_token()) {
    TokenBuffer& out = tree.tokens();
    auto begin = static_cast<uint32_t>(out.size());
    out.add_copy(out, root.token());
    return {begin, static_cast<uint32_t>(out.size())};
  }
  if (!root.is_node()) return {};
  return print_node(tree, root.node(), true, runs);
}

TokenRange print_children(Tree& tree, NodeId node) { return print_node(tree, node, false, nullptr); }

}  // namespace pinfut
