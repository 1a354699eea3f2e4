#include "expand/lifetime.h"

#include <string>

#include "syntax/ast.h"

namespace pinfut {

NodeId make_lifetime(Tree& tree, std::string_view name, Span span) {
  TokenId quote = tree.add_punct('\'', span, Spacing::Joint);
  TokenId ident = tree.add_ident(name, span);
  return tree.add(NodeKind::Lifetime, {quote, ident});
}

NodeId CollectLifetimes::next_lifetime(Span span) {
  NodeId lifetime = make_lifetime(tree(), "life" + std::to_string(elided.size()), span);
  elided.push_back(lifetime);
  return lifetime;
}

void CollectLifetimes::name_lifetime(NodeId parent, size_t index) {
  NodeId lifetime = tree().child(parent, index).node();
  TokenId name = ast::Lifetime(tree(), lifetime).name();
  bool underscore = name.valid() && tree().token(name).is(Keyword::Underscore);
  if (!underscore) {
    explicit_lifetimes.push_back(lifetime);
    return;
  }
  if (!naming_) return;
  Span span = tree().first_span(lifetime).join(tree().last_span(lifetime));
  tree().replace(parent, index, next_lifetime(span));
}

void CollectLifetimes::name_after_ampersand(NodeId node, size_t ampersand) {
  size_t after = ampersand + 1;
  if (after < tree().child_count(node) && tree().is(tree().child(node, after), NodeKind::Lifetime)) {
    name_lifetime(node, after);
    return;
  }
  if (!naming_) return;
  Span span = tree().token(tree().child(node, ampersand).token()).span;
  tree().insert(node, after, next_lifetime(span));
}

Walk CollectLifetimes::visit_receiver(NodeId receiver) {
  std::span<const Element> children = tree().children(receiver);
  for (size_t i = 0; i < children.size(); ++i) {
    if (tree().is_punct(children[i], '&')) {
      name_after_ampersand(receiver, i);
      return Walk::Skip;
    }
  }
  // `self: Type`: only the type has lifetimes to name.
  return Walk::Children;
}

Walk CollectLifetimes::visit_type_reference(NodeId reference) {
  name_after_ampersand(reference, 0);
  return Walk::Children;
}

Walk CollectLifetimes::visit_generic_argument(NodeId argument) {
  if (ast::Lifetime lifetime = ast::GenericArgument(tree(), argument).lifetime()) {
    name_lifetime(argument, tree().index_of(argument, lifetime.id()));
  }
  return Walk::Children;
}

// The elided lifetimes of `fn(&str) -> usize` are the pointer's own, one
// fresh lifetime per call (`for<'a> fn(&'a str)`): naming them after the
// method would let the pointer accept only borrows that outlive the method's
// future, and a body passing it a local would no longer compile. An explicit
// lifetime in there is still recorded: it is either the type's own binder's
// (`for<'b>`, which may not shadow a name of the trait or impl, so it never
// matches one) or one from outside that the future holds.
Walk CollectLifetimes::walk_own_signature(NodeId node) {
  if (!naming_) return Walk::Children;
  CollectLifetimes inner(tree());
  inner.naming_ = false;
  inner.walk(node);
  explicit_lifetimes.insert(explicit_lifetimes.end(), inner.explicit_lifetimes.begin(), inner.explicit_lifetimes.end());
  return Walk::Skip;
}

// The compiler decides the elision of parenthesised arguments by their form,
// not by the trait they are given to: `Fn(&u8) -> &u8`, `FnMut`, `FnOnce`,
// `AsyncFn(&u8)`, and equally one imported under another name
// (`use core::ops::Fn as Callback; Callback(&u8)`), elide as a function
// signature. On any other trait the notation needs an unstable feature and
// elides the same way there, so every segment that has it is treated alike;
// matching names here would break the renamed ones and gain nothing.
Walk CollectLifetimes::visit_path_segment(NodeId segment) {
  if (tree().find(segment, NodeKind::ParenthesizedArgs).valid()) return walk_own_signature(segment);
  return Walk::Children;
}

namespace {

// The operand of `*const`, `&` or a function pointer's `->`: parenthesised
// when it is an `impl Trait`, at the span of that `*`, `&` or `-`.
void lifetime_parenthesize_operand(Tree& tree, NodeId parent, ast::View operand, TokenId at) {
  if (operand && at.valid()) parenthesize_impl_trait(tree, parent, tree.index_of(parent, operand.id()), tree.token(at).span);
}

}  // namespace

Walk AddLifetimeToImplTrait::visit_type_ptr(NodeId ptr) {
  ast::TypePtr view(tree(), ptr);
  lifetime_parenthesize_operand(tree(), ptr, view.elem(), view.star());
  return Walk::Children;
}

Walk AddLifetimeToImplTrait::visit_type_bare_fn(NodeId bare_fn) {
  ast::ReturnType output = ast::TypeBareFn(tree(), bare_fn).return_type();
  lifetime_parenthesize_operand(tree(), output.id(), output.type(), output.arrow());
  return Walk::Children;
}

Walk AddLifetimeToImplTrait::visit_type_reference(NodeId reference) {
  ast::TypeReference view(tree(), reference);
  lifetime_parenthesize_operand(tree(), reference, view.elem(), view.ampersand());
  return Walk::Children;
}

Walk AddLifetimeToImplTrait::visit_type_impl_trait(NodeId impl_trait) {
  ast::TypeImplTrait view(tree(), impl_trait);
  NodeId bounds = view.bounds().id();
  if (bounds.valid() && view.impl_keyword().valid()) {
    Span span = tree().token(view.impl_keyword()).span;
    Element added[] = {make_lifetime(tree(), "pinfut", span), tree().add_punct('+', span)};
    tree().insert(bounds, 0, added);
  }
  return Walk::Children;
}

namespace {

// The lifetimes of a type as elision reads them: every written lifetime
// (named, or `'_`, which is elided) and every `&` without one, leaving out
// function-pointer types, parenthesised arguments (`Fn(&u8) -> &u8`) and
// `for<..>` binders, which elide or bind on their own.
class LifetimeUses : public Visitor<LifetimeUses> {
 public:
  explicit LifetimeUses(const Tree& tree) : Visitor(const_cast<Tree&>(tree)) {}
  size_t elided = 0;
  size_t named = 0;

  size_t total() const { return elided + named; }

  Walk visit_lifetime(NodeId lifetime) {
    TokenId name = ast::Lifetime(tree(), lifetime).name();
    if (name.valid() && tree().token(name).is(Keyword::Underscore)) {
      ++elided;
    } else {
      ++named;
    }
    return Walk::Skip;
  }
  Walk visit_type_reference(NodeId reference) {
    if (!ast::TypeReference(tree(), reference).lifetime()) ++elided;
    return Walk::Children;
  }
  Walk visit_receiver(NodeId receiver) {
    ast::Receiver view(tree(), receiver);
    if (view.ampersand().valid() && !view.lifetime()) ++elided;
    return Walk::Children;
  }
  Walk visit_type_bare_fn(NodeId) { return Walk::Skip; }
  Walk visit_bound_lifetimes(NodeId) { return Walk::Skip; }
  Walk visit_path_segment(NodeId segment) {
    return tree().find(segment, NodeKind::ParenthesizedArgs).valid() ? Walk::Skip : Walk::Children;
  }
  // Attributes and expressions (array lengths, const arguments) hold no
  // lifetimes of the signature.
  Walk visit_attribute(NodeId) { return Walk::Skip; }
  Walk visit_expr(NodeId) { return Walk::Skip; }
  Walk visit_block(NodeId) { return Walk::Skip; }
};

}  // namespace

bool output_elides_to_elided_input(const Tree& tree, NodeId signature) {
  ast::Signature sig(tree, signature);
  ast::View output = sig.return_type().type();
  ast::View params = sig.params();
  if (!output || !params) return false;
  LifetimeUses returned(tree);
  returned.walk(output.id());
  if (returned.elided == 0) return false;

  std::vector<NodeId> all_params = ast::fn_params(tree, params.id());
  size_t first_arg = 0;
  if (!all_params.empty() && tree.is(all_params[0], NodeKind::Receiver)) {
    // `&self`, `self: &Self`, `self: Pin<&mut Self>`: the receiver's
    // reference is what the output borrows from.
    LifetimeUses receiver(tree);
    receiver.walk(all_params[0]);
    if (receiver.total() > 0) return receiver.named == 0;
    first_arg = 1;
  }
  LifetimeUses inputs(tree);
  for (size_t i = first_arg; i < all_params.size(); ++i) {
    if (!tree.is(all_params[i], NodeKind::FnArg)) continue;
    if (ast::View type = ast::FnArg(tree, all_params[i]).type()) inputs.walk(type.id());
  }
  return inputs.total() == 1 && inputs.elided == 1;
}

void parenthesize_impl_trait(Tree& tree, NodeId parent, size_t index, Span span) {
  Element type = tree.child(parent, index);
  if (!tree.is(type, NodeKind::TypeImplTrait)) return;
  Element inner[] = {type};
  tree.replace(parent, index, tree.add_group(NodeKind::TypeParen, Delimiter::Parenthesis, span, inner));
}

}  // namespace pinfut
