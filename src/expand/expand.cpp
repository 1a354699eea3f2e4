#include "expand/expand.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "expand/body.h"
#include "expand/context.h"
#include "expand/lint.h"
#include "expand/signature.h"
#include "quote/quote.h"
#include "receiver.h"
#include "syntax/print.h"
#include "verbatim.h"

namespace pinfut {
namespace {

bool is_async(const Node& signature) { return signature.child_ident("async") != nullptr; }

// Generated attributes go after the user's own, never before them.
void append_attribute(Node& item, Node attribute) {
  size_t end = 0;
  while (end < item.children.size() && item.children[end].is(NodeKind::Attribute)) ++end;
  item.children.insert(item.children.begin() + static_cast<std::ptrdiff_t>(end), std::move(attribute));
}

// Inner attributes at the top of a body (`#![allow(..)]`) apply to the
// function. The body ends up inside the future, where they would stand on an
// expression, so they become outer attributes of the method: after its own,
// before any generated one, which keeps their order and their meaning.
void hoist_inner_attributes(Node& method) {
  Node* body = method.child(NodeKind::Block);
  if (body == nullptr) return;
  std::vector<Node> inner;
  auto& children = body->children;
  auto end = children.begin();
  while (end != children.end() && end->is(NodeKind::Attribute)) ++end;
  inner.assign(std::make_move_iterator(children.begin()), std::make_move_iterator(end));
  children.erase(children.begin(), end);
  for (Node& attribute : inner) {
    if (attribute.children.size() > 1 && attribute.children[1].is_punct('!')) {
      attribute.children.erase(attribute.children.begin() + 1);
    }
    append_attribute(method, std::move(attribute));
  }
}

Node must_use_attribute() {
  Node attribute(NodeKind::Attribute);
  attribute.push(TokenTree::punct_char('#', Spacing::Alone, Span::call_site()));
  TokenStream inner;
  inner.push_back(TokenTree::ident("must_use", Span::call_site()));
  attribute.push(TokenTree::group(Delimiter::Bracket, std::move(inner), Span::call_site()));
  return attribute;
}

// The attributes rewritten methods get, built once per item and copied into
// each method.
class MethodAttributes {
 public:
  const Node& must_use() { return built(must_use_, must_use_attribute); }
  const Node& lint_with_body() { return built(with_body_, lint_suppress_with_body); }
  const Node& lint_without_body() { return built(without_body_, lint_suppress_without_body); }

 private:
  static const Node& built(std::optional<Node>& slot, Node (*make)()) {
    if (!slot) slot = make();
    return *slot;
  }

  std::optional<Node> must_use_;
  std::optional<Node> with_body_;
  std::optional<Node> without_body_;
};

// The supertrait Bounds after `trait Name:`, if any.
const Node* supertraits_of(const Node& trait) {
  for (size_t i = 0; i + 1 < trait.children.size(); ++i) {
    if (trait.children[i].is_punct(':') && trait.children[i + 1].is(NodeKind::Bounds)) return &trait.children[i + 1];
  }
  return nullptr;
}

void expand_trait_method(Context context, Node& method, bool no_send, MethodAttributes& attributes) {
  Node* sig = method.child(NodeKind::Signature);
  if (sig == nullptr || !is_async(*sig)) return;
  bool has_self = has_self_in_sig(*sig);
  // Appending attributes moves the method's other children: look them up
  // again after each append.
  hoist_inner_attributes(method);
  append_attribute(method, attributes.must_use());
  sig = method.child(NodeKind::Signature);
  Node* body = method.child(NodeKind::Block);
  bool has_default = body != nullptr;
  if (has_default) {
    has_self = has_self || has_self_in_block(*body);
    transform_block(context, *sig, *body);
    append_attribute(method, attributes.lint_with_body());
  } else {
    append_attribute(method, attributes.lint_without_body());
  }
  sig = method.child(NodeKind::Signature);
  transform_sig(context, *sig, has_self, has_default, no_send);
}

void expand_trait(Node& trait, bool no_send) {
  const Node* generics = trait.child(NodeKind::Generics);
  Node* items = trait.child(NodeKind::TraitItems);
  if (generics == nullptr || items == nullptr) return;
  Context context = Context::Trait(*generics, supertraits_of(trait));
  MethodAttributes attributes;
  for (Node& item : items->children) {
    if (item.is(NodeKind::TraitItemFn)) expand_trait_method(context, item, no_send, attributes);
  }
}

// `type NAME = impl Trait;` at the outermost level of the definition.
void collect_impl_trait_assoc_type(const Node& item, AssocTypeSet& set) {
  const Node* name = nullptr;
  for (size_t i = 0; i < item.children.size(); ++i) {
    const Node& c = item.children[i];
    if (c.is_ident("type") && i + 1 < item.children.size() && item.children[i + 1].is_token()) {
      name = &item.children[i + 1];
    }
    if (c.is_punct('=') && i + 1 < item.children.size() && item.children[i + 1].is(NodeKind::TypeImplTrait)) {
      if (name != nullptr) set.insert(ident_key(name->token));
      return;
    }
  }
}

void expand_impl_method(Context context, Node& method, bool no_send, MethodAttributes& attributes) {
  Node* sig = method.child(NodeKind::Signature);
  Node* body = method.child(NodeKind::Block);
  if (sig == nullptr || body == nullptr || !is_async(*sig)) return;
  bool has_self = has_self_in_sig(*sig);
  hoist_inner_attributes(method);
  sig = method.child(NodeKind::Signature);
  body = method.child(NodeKind::Block);
  transform_block(context, *sig, *body);
  transform_sig(context, *sig, has_self, false, no_send);
  append_attribute(method, attributes.lint_with_body());
}

// A bodiless impl function arrives as raw tokens; read it back as a
// declaration, rewrite its signature and put the result in its place.
void expand_impl_verbatim(Context context, Node& item, bool no_send, MethodAttributes& attributes) {
  TokenStream tokens = print(item);
  Result<VerbatimFn> parsed = parse_all(tokens, Span::call_site(), VerbatimFn::parse);
  if (!parsed.ok() || !is_async(parsed->signature)) return;
  VerbatimFn& fn = *parsed;
  bool has_self = has_self_in_sig(fn.signature);
  transform_sig(context, fn.signature, has_self, false, no_send);
  fn.attributes.push(attributes.lint_with_body());
  TokenStream printed;
  fn.to_tokens(printed);
  item.children.clear();
  push_leaves(item, std::move(printed));
}

void expand_impl(Node& impl, bool no_send) {
  const Node* generics = impl.child(NodeKind::Generics);
  Node* items = impl.child(NodeKind::ImplItems);
  if (generics == nullptr || items == nullptr) return;
  AssocTypeSet assoc_types;
  for (const Node& item : items->children) {
    if (item.is(NodeKind::ImplItemType)) collect_impl_trait_assoc_type(item, assoc_types);
  }
  Context context = Context::Impl(*generics, assoc_types);
  MethodAttributes attributes;
  for (Node& item : items->children) {
    if (item.is(NodeKind::ImplItemFn)) {
      expand_impl_method(context, item, no_send, attributes);
    } else if (item.is(NodeKind::ImplItemVerbatim)) {
      expand_impl_verbatim(context, item, no_send, attributes);
    }
  }
}

}  // namespace

void expand(Item& item, bool no_send) {
  switch (item.kind) {
    case Item::Kind::Trait:
      return expand_trait(item.node, no_send);
    case Item::Kind::Impl:
      return expand_impl(item.node, no_send);
  }
}

}  // namespace pinfut
