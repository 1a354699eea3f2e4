#include "receiver.h"

#include <utility>
#include <vector>

namespace pinfut {
namespace {

// Macro bodies are raw leaves the parser never bounded in depth, so the scans
// keep their own stack of groups instead of recursing.
template <class Match>
bool receiver_scan_idents(const TokenStream& tokens, Match match) {
  std::vector<const TokenStream*> pending{&tokens};
  while (!pending.empty()) {
    const TokenStream* stream = pending.back();
    pending.pop_back();
    for (const TokenTree& t : *stream) {
      if (t.is_ident() && match(t)) return true;
      if (t.is_group()) pending.push_back(&t.stream);
    }
  }
  return false;
}

// The body of a Macro node: its last child, one raw group leaf.
TokenTree* receiver_macro_body(Node& macro) {
  if (macro.children.empty()) return nullptr;
  Node& last = macro.children.back();
  return last.is_token() && last.token.is_group() ? &last.token : nullptr;
}

const Node* receiver_first_segment(const Node& path) {
  return path.child(NodeKind::PathSegment);
}

bool receiver_segment_is(const Node* segment, std::string_view name) {
  return segment != nullptr && !segment->children.empty() && segment->children.front().is_ident(name);
}

// The first segment of the path of an ExprPath, PatPath or TypePath as the
// language reads it: in `<T as Trait>::x` the path begins at `Trait`; in
// `<T>::x` it begins after the qualified self type.
const Node* receiver_leading_segment(const Node& node) {
  if (!node.children.empty() && node.children.front().is(NodeKind::QSelf)) {
    if (const Node* as_path = node.children.front().child(NodeKind::Path)) return receiver_first_segment(*as_path);
  }
  const Node* path = node.child(NodeKind::Path);
  return path == nullptr ? nullptr : receiver_first_segment(*path);
}

class HasSelf : public VisitMut<HasSelf> {
 public:
  bool found = false;

  void visit_receiver(Node&) { found = true; }

  void visit_expr_path(Node& node) { visit_self_path(node); }
  void visit_pat_path(Node& node) { visit_self_path(node); }
  void visit_type_path(Node& node) { visit_self_path(node); }

  void visit_macro(Node& macro) {
    const TokenTree* body = receiver_macro_body(macro);
    if (body == nullptr || contains_fn(body->stream)) return;
    if (has_self_in_token_stream(body->stream)) found = true;
  }

  void visit_item(Node&) {}

 private:
  void visit_self_path(Node& node) {
    if (receiver_segment_is(receiver_leading_segment(node), "Self")) found = true;
    walk(node);
  }
};

class HasMutPat : public VisitMut<HasMutPat> {
 public:
  std::optional<TokenTree> found_mut;

  void visit_pat_ident(Node& pat) {
    // `ref`? `mut`? ident: the keyword stands before the name, never after.
    for (const Node& child : pat.children) {
      if (child.is_ident("ref")) continue;
      if (child.is_ident("mut")) {
        found_mut = TokenTree::ident("mut", child.token.span);
        return;
      }
      break;
    }
    walk(pat);
  }
};

}  // namespace

bool has_self_in_sig(const Node& signature) {
  HasSelf visitor;
  // The visitor only reads; VisitMut takes mutable nodes.
  visitor.visit(const_cast<Node&>(signature));
  return visitor.found;
}

bool has_self_in_block(const Node& block) {
  HasSelf visitor;
  visitor.visit(const_cast<Node&>(block));
  return visitor.found;
}

std::optional<TokenTree> mut_pat(const Node& pattern) {
  HasMutPat visitor;
  visitor.visit(const_cast<Node&>(pattern));
  return visitor.found_mut;
}

bool prepend_underscore_to_self(TokenTree& ident) {
  if (!ident.is_ident("self")) return false;
  ident = TokenTree::ident("__self", ident.span);
  return true;
}

bool contains_fn(const TokenStream& tokens) {
  return receiver_scan_idents(tokens, [](const TokenTree& t) { return t.is_ident("fn"); });
}

bool has_self_in_token_stream(const TokenStream& tokens) {
  return receiver_scan_idents(tokens, [](const TokenTree& t) { return t.is_ident("Self"); });
}

// Rewriting in place is the same as rebuilding every group around its
// rewritten content with the group's own span and keeping the rebuilt stream
// only when something changed: a group token is nothing but its delimiter,
// span and content, and an untouched token is never written to. The explicit
// stack keeps deep raw nesting off the call stack.
bool ReplaceSelf::visit_token_stream(TokenStream& tokens) {
  bool changed = false;
  std::vector<TokenStream*> pending{&tokens};
  while (!pending.empty()) {
    TokenStream* stream = pending.back();
    pending.pop_back();
    for (TokenTree& t : *stream) {
      if (t.is_ident()) changed |= prepend_underscore_to_self(t);
      if (t.is_group()) pending.push_back(&t.stream);
    }
  }
  return changed;
}

void ReplaceSelf::visit_path(Node& path) {
  size_t segments = 0;
  for (const Node& child : path.children) segments += child.is(NodeKind::PathSegment) ? 1 : 0;
  for (Node& segment : path.children) {
    if (!segment.is(NodeKind::PathSegment)) continue;
    for (Node& part : segment.children) {
      if (part.is_token()) {
        if (segments == 1 && part.token.is_ident()) visit_ident(part.token);
      } else {
        visit(part);
      }
    }
  }
}

void ReplaceSelf::visit_ident(TokenTree& ident) { prepend_underscore_to_self(ident); }

void ReplaceSelf::visit_macro(Node& macro) {
  TokenTree* body = receiver_macro_body(macro);
  if (body == nullptr || contains_fn(body->stream)) return;
  visit_token_stream(body->stream);
}

void ReplaceSelf::visit_item(Node& item) {
  if (!item.is(NodeKind::ItemMacro)) return;
  Node* macro = item.child(NodeKind::Macro);
  const Node* path = macro == nullptr ? nullptr : macro->child(NodeKind::Path);
  if (path == nullptr) return;
  // `macro_rules` must be the whole path, written bare; `select` need only
  // end it.
  bool is_macro_rules = path->children.size() == 1 && path->children.front().is(NodeKind::PathSegment) &&
                        path->children.front().children.size() == 1 &&
                        receiver_segment_is(&path->children.front(), "macro_rules");
  const Node* last = nullptr;
  for (const Node& child : path->children) {
    if (child.is(NodeKind::PathSegment)) last = &child;
  }
  if (is_macro_rules || receiver_segment_is(last, "select")) visit_macro(*macro);
}

}  // namespace pinfut
