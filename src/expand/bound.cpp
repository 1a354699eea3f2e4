#include "expand/bound.h"

#include "syntax/ast.h"

namespace pinfut {
namespace {

Keyword bound_keyword(InferredBound bound) { return bound == InferredBound::Send ? Keyword::Send : Keyword::Sync; }

// The Path of a trait bound, looking through its parentheses.
NodeId bound_trait_path(const Tree& tree, NodeId trait_bound) {
  // Goes one pair of parentheses inward per step, so `((Send))` yields the path of `Send`.
  for (ast::TraitBound b(tree, trait_bound); b; b = b.inner()) {
    if (ast::Path path = b.path()) return path.id();
  }
  return {};
}

bool bound_path_names(const Tree& tree, NodeId path, InferredBound bound) {
  TokenId segments[3];
  size_t count = 0;
  for (Element e : tree.children(path)) {
    if (!tree.is(e, NodeKind::PathSegment)) continue;
    if (count < 3) segments[count] = ast::PathSegment(tree, e).ident();
    ++count;
  }
  auto is = [&](size_t i, Keyword k) { return segments[i].valid() && tree.token(segments[i]).is(k); };
  if (count == 1) {
    bool leading_colons = ast::Path(tree, path).leading_colon().valid();
    Element segment = tree.children(path).back();
    bool has_arguments = tree.child_count(segment.node()) > 1;
    return !leading_colons && !has_arguments && is(0, bound_keyword(bound));
  }
  if (count == 3) {
    return (is(0, Keyword::Std) || is(0, Keyword::Core)) && is(1, Keyword::Marker) && is(2, bound_keyword(bound));
  }
  return false;
}

}  // namespace

std::string_view as_str(InferredBound bound) { return text_of(bound_keyword(bound)); }

bool ident_is(const Token& ident, InferredBound bound) { return ident.is(bound_keyword(bound)); }

void append_path(Tree& tree, InferredBound bound, std::vector<Element>& out) {
  Span span = Span::call_site();
  for (std::string_view segment : {std::string_view("core"), std::string_view("marker"), as_str(bound)}) {
    // Rust tokens have no `::`; a joint `:` followed by another `:` stands for it.
    out.push_back(tree.add_punct(':', span, Spacing::Joint));
    out.push_back(tree.add_punct(':', span));
    out.push_back(tree.add_ident(segment, span));
  }
}

bool has_bound(const Tree& tree, NodeId supertraits, InferredBound bound) {
  if (!supertraits.valid()) return false;
  for (Element item : tree.children(supertraits)) {
    // Lifetimes such as `'static` and the `+` between bounds are passed over. A `?` before the
    // trait is not examined, so `?Send` counts as `Send`.
    if (!tree.is(item, NodeKind::TraitBound)) continue;
    NodeId path = bound_trait_path(tree, item.node());
    if (path.valid() && bound_path_names(tree, path, bound)) return true;
  }
  return false;
}

}  // namespace pinfut
