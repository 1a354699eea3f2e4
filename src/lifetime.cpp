#include "lifetime.h"

#include <string>
#include <utility>

namespace pinfut {

Node make_lifetime(std::string_view name, Span span) {
  if (!name.empty() && name.front() == '\'') name.remove_prefix(1);
  Node lifetime(NodeKind::Lifetime);
  lifetime.push(TokenTree::punct_char('\'', Spacing::Joint, span));
  lifetime.push(TokenTree::ident(name, span));
  return lifetime;
}

void CollectLifetimes::visit(Node& node) {
  if (node.is(NodeKind::Lifetime)) return;
  VisitMut<CollectLifetimes>::visit(node);
}

Node CollectLifetimes::next_lifetime(Span span) {
  Node lifetime = make_lifetime("life" + std::to_string(elided.size()), span);
  elided.push_back(lifetime);
  return lifetime;
}

void CollectLifetimes::visit_lifetime(Node& lifetime) {
  bool underscore = lifetime.children.size() == 2 && lifetime.children[1].is_ident("_");
  if (!underscore) {
    explicit_lifetimes.push_back(lifetime);
    return;
  }
  if (in_own_signature_) return;
  lifetime = next_lifetime(first_span(lifetime).join(last_span(lifetime)));
}

void CollectLifetimes::visit_opt_lifetime(Node& node, size_t ampersand_index) {
  size_t after = ampersand_index + 1;
  if (after < node.children.size() && node.children[after].is(NodeKind::Lifetime)) {
    visit_lifetime(node.children[after]);
    return;
  }
  if (in_own_signature_) return;
  Span ampersand = node.children[ampersand_index].token.span;
  node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(after), next_lifetime(ampersand));
}

void CollectLifetimes::visit_receiver(Node& receiver) {
  for (size_t i = 0; i < receiver.children.size(); ++i) {
    if (receiver.children[i].is_punct('&')) {
      visit_opt_lifetime(receiver, i);
      return;
    }
  }
  for (Node& child : receiver.children) {
    if (category_of(child.kind) == NodeCategory::Type) visit(child);
  }
}

void CollectLifetimes::visit_type_reference(Node& reference) {
  visit_opt_lifetime(reference, 0);
  walk(reference);
}

void CollectLifetimes::visit_generic_argument(Node& argument) {
  if (!argument.children.empty() && argument.children.front().is(NodeKind::Lifetime)) {
    visit_lifetime(argument.children.front());
  }
  walk(argument);
}

// The elided lifetimes of `fn(&str) -> usize` are the pointer's own, one
// fresh lifetime per call (`for<'a> fn(&'a str)`): naming them after the
// method would let the pointer accept only borrows that outlive the method's
// future, and a body passing it a local would no longer compile. An explicit
// lifetime in there is still recorded: it is either the type's own binder's
// (`for<'b>`, which may not shadow a name of the trait or impl, so it never
// matches one) or one from outside that the future holds.
void CollectLifetimes::visit_type_bare_fn(Node& bare_fn) { walk_own_signature(bare_fn); }

// The compiler decides the elision of parenthesised arguments by their form,
// not by the trait they are given to: `Fn(&u8) -> &u8`, `FnMut`, `FnOnce`,
// `AsyncFn(&u8)`, and equally one imported under another name
// (`use core::ops::Fn as Callback; Callback(&u8)`), elide as a function
// signature. On any other trait the notation needs an unstable feature and
// elides the same way there, so every segment that has it is treated alike;
// matching names here would break the renamed ones and gain nothing.
void CollectLifetimes::visit_path_segment(Node& segment) {
  if (segment.child(NodeKind::ParenthesizedArgs) != nullptr) {
    walk_own_signature(segment);
  } else {
    walk(segment);
  }
}

void CollectLifetimes::walk_own_signature(Node& node) {
  bool outer = in_own_signature_;
  in_own_signature_ = true;
  walk(node);
  in_own_signature_ = outer;
}

void AddLifetimeToImplTrait::visit_expr(Node&) {}

void AddLifetimeToImplTrait::visit_block(Node&) {}

void AddLifetimeToImplTrait::visit_type_ptr(Node& ptr) {
  if (ptr.children.size() >= 2) parenthesize_impl_trait(ptr.children.back(), ptr.children.front().token.span);
  walk(ptr);
}

void AddLifetimeToImplTrait::visit_type_bare_fn(Node& bare_fn) {
  Node* output = bare_fn.child(NodeKind::ReturnType);
  if (output != nullptr && output->children.size() >= 3) {
    parenthesize_impl_trait(output->children.back(), output->children.front().token.span);
  }
  walk(bare_fn);
}

void AddLifetimeToImplTrait::visit_type_reference(Node& reference) {
  if (reference.children.size() >= 2) {
    parenthesize_impl_trait(reference.children.back(), reference.children.front().token.span);
  }
  walk(reference);
}

void AddLifetimeToImplTrait::visit_type_impl_trait(Node& impl_trait) {
  Node* bounds = impl_trait.child(NodeKind::Bounds);
  if (bounds != nullptr && !impl_trait.children.empty()) {
    Span span = impl_trait.children.front().token.span;
    Node plus = Node::leaf(TokenTree::punct_char('+', Spacing::Alone, span));
    bounds->children.insert(bounds->children.begin(), std::move(plus));
    bounds->children.insert(bounds->children.begin(), make_lifetime("pinfut", span));
  }
  walk(impl_trait);
}

void parenthesize_impl_trait(Node& type, Span span) {
  if (!type.is(NodeKind::TypeImplTrait)) return;
  Node paren = Node::group(NodeKind::TypeParen, Delimiter::Parenthesis, span);
  paren.push(std::move(type));
  type = std::move(paren);
}

}  // namespace pinfut
