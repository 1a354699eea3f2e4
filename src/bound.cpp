/*
 * Recognises an auto-trait bound by its spelling and writes the same bound out as tokens.
 * has_bound reduces each trait bound to its path, whose segments are then compared with the
 * accepted forms. The names come from as_str for both matching and writing. No name is resolved,
 * so a renamed import of `Send` does not count as the bound.
 */
#include "bound.h"

#include <vector>

namespace pinfut {
namespace {

// The Path of a trait bound, looking through its parentheses.
const Node* bound_trait_path(const Node& trait_bound) {
  const Node* node = &trait_bound;
  // Each round goes one TraitBound deeper, so `((Send))` gives the same path as `Send`; a level
  // with neither child ends in null.
  while (node != nullptr) {
    if (const Node* path = node->child(NodeKind::Path)) return path;
    node = node->child(NodeKind::TraitBound);
  }
  return nullptr;
}

bool bound_path_names(const Node& path, InferredBound bound) {
  std::vector<const Node*> segments;
  for (const Node& child : path.children) {
    if (child.is(NodeKind::PathSegment)) segments.push_back(&child);
  }
  auto ident_at = [&](size_t i) -> const TokenTree* {
    const Node& segment = *segments[i];
    if (segment.children.empty() || !segment.children.front().is_token()) return nullptr;
    return &segment.children.front().token;
  };
  auto is = [&](size_t i, std::string_view name) {
    const TokenTree* ident = ident_at(i);
    return ident != nullptr && ident->is_ident(name);
  };
  if (segments.size() == 1) {
    // A path's leading `::` is a token child before its first segment. It rules out `::Send` here,
    // while the three-segment form below never looks at it.
    bool leading_colons = path.children.front().is_token();
    // The identifier is the segment's first child, so a second child means arguments, as in
    // `Send<T>`.
    bool has_arguments = segments[0]->children.size() > 1;
    const TokenTree* ident = ident_at(0);
    return !leading_colons && !has_arguments && ident != nullptr && ident_is(*ident, bound);
  }
  if (segments.size() == 3) {
    const TokenTree* last = ident_at(2);
    return (is(0, "std") || is(0, "core")) && is(1, "marker") && last != nullptr && ident_is(*last, bound);
  }
  return false;
}

}  // namespace

std::string_view as_str(InferredBound bound) {
  switch (bound) {
    case InferredBound::Send:
      return "Send";
    case InferredBound::Sync:
      return "Sync";
  }
  return "Send";
}

bool ident_is(const TokenTree& ident, InferredBound bound) { return ident.is_ident(as_str(bound)); }

void to_tokens(InferredBound bound, TokenStream& out) {
  Span span = Span::call_site();
  // The leading `::` makes the path start at a crate name, so a local module called `core` cannot
  // capture it.
  append_punct(out, "::", span);
  out.push_back(TokenTree::ident("core", span));
  append_punct(out, "::", span);
  out.push_back(TokenTree::ident("marker", span));
  append_punct(out, "::", span);
  out.push_back(TokenTree::ident(as_str(bound), span));
}

bool has_bound(const Node* supertraits, InferredBound bound) {
  if (supertraits == nullptr) return false;
  for (const Node& item : supertraits->children) {
    if (!item.is(NodeKind::TraitBound)) continue;
    const Node* path = bound_trait_path(item);
    if (path != nullptr && bound_path_names(*path, bound)) return true;
  }
  return false;
}

}  // namespace pinfut
