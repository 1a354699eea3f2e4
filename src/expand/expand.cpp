#include "expand/expand.h"

#include "expand/body.h"
#include "expand/context.h"
#include "expand/lifetime.h"
#include "expand/lint.h"
#include "expand/receiver.h"
#include "expand/signature.h"
#include "quote/quote.h"
#include "syntax/ast.h"

namespace pinfut {
namespace {

bool expand_is_async(const Tree& tree, NodeId signature) {
  return ast::Signature(tree, signature).async_keyword().valid();
}

// Generated attributes go after the user's own, never before them.
void expand_append_attribute(Tree& tree, NodeId item, NodeId attribute) {
  tree.insert(item, tree.after_attributes(item), attribute);
}

// Inner attributes at the top of a body (`#![allow(..)]`) apply to the
// function. The body ends up inside the future, where they would stand on an
// expression, so they become outer attributes of the method: after its own,
// before any generated one, which keeps their order and their meaning.
void expand_hoist_inner_attributes(Tree& tree, NodeId method) {
  NodeId body = tree.find(method, NodeKind::Block);
  if (!body.valid()) return;
  size_t count = tree.after_attributes(body);
  for (size_t i = 0; i < count; ++i) {
    NodeId attribute = tree.child(body, i).node();
    if (TokenId bang = ast::Attribute(tree, attribute).bang(); bang.valid()) {
      tree.erase(attribute, tree.index_of(attribute, bang));
    }
    expand_append_attribute(tree, method, attribute);
  }
  tree.erase(body, 0, count);
}

NodeId expand_must_use_attribute(Tree& tree) {
  return quote(tree, NodeKind::Attribute, "#[must_use]"_template, Span::call_site());
}

// The attributes rewritten methods get, built once per item and shared by
// every method: nothing edits them afterwards.
class MethodAttributes {
 public:
  explicit MethodAttributes(Tree& tree) : tree_(&tree) {}

  NodeId must_use() {
    if (!must_use_.valid()) must_use_ = expand_must_use_attribute(*tree_);
    return must_use_;
  }
  NodeId lint_with_body(LifetimeSyntax lifetimes) {
    return built(with_body_[index(lifetimes)], lifetimes, lint_suppress_with_body);
  }
  NodeId lint_without_body(LifetimeSyntax lifetimes) {
    return built(without_body_[index(lifetimes)], lifetimes, lint_suppress_without_body);
  }

 private:
  static size_t index(LifetimeSyntax lifetimes) { return static_cast<size_t>(lifetimes); }
  NodeId built(NodeId& slot, LifetimeSyntax lifetimes, NodeId (*make)(Tree&, LifetimeSyntax)) {
    if (!slot.valid()) slot = make(*tree_, lifetimes);
    return slot;
  }

  Tree* tree_;
  NodeId must_use_;
  NodeId with_body_[2];
  NodeId without_body_[2];
};

LifetimeSyntax expand_lifetime_syntax(const Tree& tree, NodeId signature) {
  return output_elides_to_elided_input(tree, signature) ? LifetimeSyntax::MixedByRewrite : LifetimeSyntax::AsWritten;
}

void expand_trait_method(Tree& tree, Context context, NodeId method, bool no_send, MethodAttributes& attributes) {
  NodeId sig = tree.find(method, NodeKind::Signature);
  if (!sig.valid() || !expand_is_async(tree, sig)) return;
  bool has_self = has_self_in_sig(tree, sig);
  LifetimeSyntax lifetimes = expand_lifetime_syntax(tree, sig);
  expand_hoist_inner_attributes(tree, method);
  expand_append_attribute(tree, method, attributes.must_use());
  NodeId body = tree.find(method, NodeKind::Block);
  bool has_default = body.valid();
  if (has_default) {
    has_self = has_self || has_self_in_block(tree, body);
    transform_block(tree, context, sig, body);
    expand_append_attribute(tree, method, attributes.lint_with_body(lifetimes));
  } else {
    expand_append_attribute(tree, method, attributes.lint_without_body(lifetimes));
  }
  transform_sig(tree, context, sig, {.uses_self = has_self, .default_body = has_default, .no_send = no_send});
}

void expand_trait(Tree& tree, NodeId trait, bool no_send) {
  ast::ItemTrait item(tree, trait);
  NodeId generics = item.generics().id();
  NodeId items = item.items().id();
  if (!generics.valid() || !items.valid()) return;
  Context context = Context::Trait(tree, generics, item.supertraits().id());
  MethodAttributes attributes(tree);
  // By index: rewriting a method grows the arena that holds the list.
  for (size_t i = 0; i < tree.child_count(items); ++i) {
    Element member = tree.child(items, i);
    if (tree.is(member, NodeKind::TraitItemFn)) expand_trait_method(tree, context, member.node(), no_send, attributes);
  }
}

// `type NAME = impl Trait;` at the outermost level of the definition.
void expand_collect_impl_trait_assoc_type(const Tree& tree, NodeId item, AssocTypeSet& set) {
  ast::ImplItemType type(tree, item);
  if (type.name().valid() && type.value() && type.value().kind() == NodeKind::TypeImplTrait) {
    set.insert(tree.tokens(), type.name());
  }
}

// With a body or without one (`async fn f(&self);`): a bodiless method keeps
// its `;`, and its body-less signature is rewritten all the same.
void expand_impl_method(Tree& tree, Context context, NodeId method, bool no_send, MethodAttributes& attributes) {
  NodeId sig = tree.find(method, NodeKind::Signature);
  if (!sig.valid() || !expand_is_async(tree, sig)) return;
  bool has_self = has_self_in_sig(tree, sig);
  LifetimeSyntax lifetimes = expand_lifetime_syntax(tree, sig);
  expand_hoist_inner_attributes(tree, method);
  NodeId body = tree.find(method, NodeKind::Block);
  if (body.valid()) transform_block(tree, context, sig, body);
  transform_sig(tree, context, sig, {.uses_self = has_self, .default_body = false, .no_send = no_send});
  expand_append_attribute(tree, method, attributes.lint_with_body(lifetimes));
}

void expand_impl(Tree& tree, NodeId impl, bool no_send) {
  ast::ItemImpl item(tree, impl);
  NodeId generics = item.generics().id();
  NodeId items = item.items().id();
  if (!generics.valid() || !items.valid()) return;
  AssocTypeSet assoc_types;
  for (Element member : tree.children(items)) {
    if (tree.is(member, NodeKind::ImplItemType)) expand_collect_impl_trait_assoc_type(tree, member.node(), assoc_types);
  }
  Context context = Context::Impl(tree, generics, assoc_types);
  MethodAttributes attributes(tree);
  for (size_t i = 0; i < tree.child_count(items); ++i) {
    Element member = tree.child(items, i);
    if (tree.is(member, NodeKind::ImplItemFn)) expand_impl_method(tree, context, member.node(), no_send, attributes);
  }
}

}  // namespace

void expand(Tree& tree, const Item& item, bool no_send) {
  switch (item.kind) {
    case Item::Kind::Trait:
      return expand_trait(tree, item.node, no_send);
    case Item::Kind::Impl:
      return expand_impl(tree, item.node, no_send);
  }
}

}  // namespace pinfut
