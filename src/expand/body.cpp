#include "expand/body.h"

#include <vector>

#include "expand/receiver.h"
#include "expand/params.h"
#include "quote/quote.h"
#include "syntax/ast.h"
#include "syntax/visit.h"

namespace pinfut {

namespace {

class ReplaceImplTraitWithInfer : public Visitor<ReplaceImplTraitWithInfer> {
 public:
  explicit ReplaceImplTraitWithInfer(Tree& tree) : Visitor(tree) {}

  Walk visit_type(NodeId type) {
    // A fragment holding the `impl Trait` goes too: `_` needs no group.
    NodeId inner = type;
    while (tree().is(inner, NodeKind::TypeGroup) && tree().child_count(inner) == 1) {
      inner = tree().child(inner, 0).node();
    }
    if (tree().is(inner, NodeKind::TypeImplTrait)) {
      // Made before `type` changes: `inner` may be `type` itself, and its first span is gone once
      // the children are replaced.
      Element infer[] = {tree().add_ident("_", tree().first_span(inner))};
      tree().set_kind(type, NodeKind::TypeInfer);
      // A TypeGroup carries delimiters of its own; left in place they would still enclose the `_`.
      tree().set_group(type, TokenId{});
      tree().set_children(type, infer);
      return Walk::Skip;
    }
    // Other types are walked further, so `Vec<impl Trait>` becomes `Vec<_>`.
    return visit_kind(type);
  }
};

class AssociatedTypeImplTraits : public Visitor<AssociatedTypeImplTraits> {
 public:
  // The base takes a mutable tree, hence the cast. The visit here must only read, since callers
  // pass a const tree.
  AssociatedTypeImplTraits(const Tree& tree, const AssocTypeSet& set)
      : Visitor(const_cast<Tree&>(tree)), set_(&set) {}
  bool found = false;

  Walk visit_type_path(NodeId type) {
    ast::TypePath path(tree(), type);
    if (!path.qself() && path.path() && names_impl_trait_type(path.path().id())) {
      found = true;
      return Walk::Stop;
    }
    // A path that does not match can still hold one that does in its arguments, as in
    // `Option<Self::NAME>`.
    return Walk::Children;
  }

 private:
  // `Self::NAME`, exactly two segments, no leading `::`.
  bool names_impl_trait_type(NodeId path) const {
    Element segments[2];
    size_t count = 0;
    for (Element c : tree().children(path)) {
      if (!tree().is(c, NodeKind::PathSegment)) continue;
      // Two segments are kept but all are counted, so `Self::A::B` ends at 3 and is refused
      // instead of passing for `Self::A`.
      if (count < 2) segments[count] = c;
      ++count;
    }
    if (count != 2 || ast::Path(tree(), path).leading_colon().valid()) return false;
    if (tree().child_count(segments[0].node()) == 0 ||
        !tree().is_keyword(tree().child(segments[0].node(), 0), Keyword::SelfType)) {
      return false;
    }
    if (tree().child_count(segments[1].node()) == 0) return false;
    Element name = tree().child(segments[1].node(), 0);
    return name.is_token() && set_->contains(tree().tokens(), name.token());
  }

  const AssocTypeSet* set_;
};

// `#[cfg(...)]` attributes of a parameter, which must guard its binding too.
void body_append_cfg_attributes(const Tree& tree, NodeId param, std::vector<Element>& out) {
  size_t count = tree.after_attributes(param);
  for (size_t i = 0; i < count; ++i) {
    NodeId attribute = tree.child(param, i).node();
    ast::Attribute view(tree, attribute);
    TokenId body = view.body();
    if (view.bang().valid() || !body.valid()) continue;
    TokenRange meta = tree.tokens().content(body);
    // The first word must be `cfg` itself, so a `cfg_attr` is not carried over.
    if (meta.empty() || !tree.tokens().at(meta.begin).is(Keyword::Cfg)) continue;
    // `cfg::something` is another attribute's path.
    TokenId after = tree.tokens().next(TokenId{meta.begin});
    if (after.index < meta.end && tree.tokens()[after].is_punct(':')) continue;
    out.push_back(attribute);
  }
}

// `let mut __self = self;` for a receiver; the `mut` is the user's.
void body_bind_receiver(Tree& tree, NodeId receiver, std::vector<Element>& out) {
  ast::Receiver view(tree, receiver);
  TokenId self_token = view.self_keyword();
  TokenId mut_token = view.mut_keyword();
  if (!self_token.valid()) return;
  Element mut[] = {mut_token};
  Element name[] = {tree.add_ident("__self", tree.token(self_token).span)};
  Element self[] = {self_token};
  quote_into(tree, out, "let #mut #name = #self;"_template, Span::call_site(),
             {{"mut", std::span<const Element>(mut, mut_token.valid() ? 1 : 0)}, {"name", name}, {"self", self}});
}

// Whether a pattern binds something by `ref mut`, which needs the value it
// matches to be mutable.
class BindsByMutableReference : public Visitor<BindsByMutableReference> {
 public:
  explicit BindsByMutableReference(const Tree& tree) : Visitor(const_cast<Tree&>(tree)) {}
  bool found = false;

  Walk visit_pat_ident(NodeId pat) {
    ast::PatIdent ident(tree(), pat);
    if (ident.ref_keyword().valid() && ident.mut_keyword().valid()) {
      found = true;
      return Walk::Stop;
    }
    return Walk::Children;
  }
};

// The statements for one typed parameter, as its ParamBinding says. A
// pattern is matched against a value moved into the future first, as a
// native `async fn` does: what the pattern leaves unbound then lives until
// the body ends, and its `ref` bindings borrow from the future's own copy.
void body_bind_fn_arg(Tree& tree, NodeId arg, size_t index, std::vector<Element>& out) {
  ParamBinding binding = param_binding(tree, arg);
  if (binding == ParamBinding::Kept) return;
  ast::View pat = ast::FnArg(tree, arg).pat();
  std::vector<Element> cfgs;
  body_append_cfg_attributes(tree, arg, cfgs);
  Element pattern[] = {pat.id()};
  Element name[1];
  TokenId mut_token;
  switch (binding) {
    case ParamBinding::Kept: return;
    case ParamBinding::Ident:
      name[0] = ast::PatIdent(tree, pat.id()).name();
      mut_token = ast::PatIdent(tree, pat.id()).mut_keyword();
      break;
    case ParamBinding::IdentPattern: name[0] = ast::PatIdent(tree, pat.id()).name(); break;
    case ParamBinding::Wildcard:
    case ParamBinding::Destructured: name[0] = positional_arg(tree, index, pat.id()); break;
  }
  if (binding == ParamBinding::IdentPattern || binding == ParamBinding::Destructured) {
    BindsByMutableReference visitor(tree);
    visitor.walk(pat.id());
    if (visitor.found) mut_token = tree.add_ident("mut", Span::call_site());
  }
  Element mut[] = {mut_token};
  std::span<const Element> moved_mut(mut, mut_token.valid() ? 1 : 0);
  if (binding == ParamBinding::Ident || binding == ParamBinding::Wildcard) {
    quote_into(tree, out, "#cfgs let #mut #name = #name;"_template, Span::call_site(),
               {{"cfgs", cfgs}, {"mut", moved_mut}, {"name", name}});
    return;
  }
  quote_into(tree, out, "#cfgs let #mut #name = #name; #cfgs let #pat = #name;"_template, Span::call_site(),
             {{"cfgs", cfgs}, {"mut", moved_mut}, {"name", name}, {"pat", pattern}});
}

}  // namespace

void replace_impl_trait_with_infer(Tree& tree, NodeId type) { ReplaceImplTraitWithInfer(tree).walk(type); }

bool contains_associated_type_impl_trait(const Tree& tree, Context context, NodeId type) {
  // An impl may come without a set, and the visitor needs one to look names up in.
  if (context.is_trait() || context.impl_trait_assoc_types() == nullptr) return false;
  AssociatedTypeImplTraits visitor(tree, *context.impl_trait_assoc_types());
  visitor.walk(type);
  return visitor.found;
}

void transform_block(Tree& tree, Context context, NodeId signature, NodeId block) {
  ast::Signature sig(tree, signature);
  TokenId async_keyword = sig.async_keyword();
  NodeId params = sig.params().id();
  ast::ReturnType return_type = sig.return_type();
  if (!async_keyword.valid() || !params.valid() || !return_type) return;

  // 1. One binding entry per parameter, in order.
  std::vector<Element> bindings;
  bool has_receiver = false;
  std::vector<NodeId> all_params = ast::fn_params(tree, params);
  for (size_t index = 0; index < all_params.size(); ++index) {
    NodeId param = all_params[index];
    if (tree.is(param, NodeKind::Receiver)) {
      has_receiver = true;
      body_bind_receiver(tree, param, bindings);
    } else if (tree.is(param, NodeKind::FnArg)) {
      body_bind_fn_arg(tree, param, index, bindings);
    }
  }

  // 2. Uses of `self` now name the moved receiver.
  if (has_receiver) ReplaceSelf(tree).walk(block);

  // The statements as written, in a block of their own: the method's block
  // itself now gets the wrapper.
  NodeId written = tree.add_delimited(NodeKind::Block, tree.group(block), tree.children(block));
  Element block_element[] = {written};

  // 3. The future's body.
  std::vector<Element> inner;
  const Span call_site = Span::call_site();
  ast::View ret_type = return_type.type();
  if (!ret_type) {
    quote_into(tree, inner, "#bindings let _: () = #block;"_template, call_site,
               {{"bindings", bindings}, {"block", block_element}});
  } else if (contains_associated_type_impl_trait(tree, context, ret_type.id())) {
    if (all_params.empty()) {
      std::span<const Element> statements = tree.children(written);
      inner.assign(statements.begin(), statements.end());
    } else {
      inner = bindings;
      inner.push_back(written);
    }
  } else {
    NodeId ret = tree.deep_copy(ret_type.id());
    replace_impl_trait_with_infer(tree, ret);
    Element ret_element[] = {ret};
    quote_into(tree, inner,
               "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<#ret> { "
               "##[allow(unreachable_code)] return __ret; } "
               "#bindings let __ret: #ret = #block; ##[allow(unreachable_code)] __ret"_template,
               call_site, {{"ret", ret_element}, {"bindings", bindings}, {"block", block_element}});
  }

  // 4-5. The wrapper, at the `async` keyword, is the block's only statement.
  NodeId expr = quote(tree, NodeKind::ExprVerbatim, "Box::pin(async move { #inner })"_template,
                      tree.token(async_keyword).span, {{"inner", inner}});
  NodeId stmt = tree.add(NodeKind::StmtExpr, {expr});
  tree.set_children(block, {{Element(stmt)}});
}

}  // namespace pinfut
