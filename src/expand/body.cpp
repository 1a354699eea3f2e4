#include "expand/body.h"

#include <utility>

#include "expand/signature.h"
#include "quote/quote.h"
#include "receiver.h"
#include "syntax/print.h"
#include "syntax/visit_mut.h"

namespace pinfut {

namespace {

class ReplaceImplTraitWithInfer : public VisitMut<ReplaceImplTraitWithInfer> {
 public:
  void visit_type(Node& type) {
    if (type.is(NodeKind::TypeImplTrait)) {
      Node infer(NodeKind::TypeInfer);
      infer.push(TokenTree::ident("_", first_span(type)));
      type = std::move(infer);
    }
    visit_kind(type);
  }
};

// The compiler reads an invisible group that a macro hands back rebuilt as
// if its tokens stood there bare, so `self.k * $e` with `$e` = `x + 1` would
// compute `self.k * x + 1`. The rewritten body is always rebuilt: its
// expression fragments keep their grouping as parentheses instead.
class ParenthesizeExpressionFragments : public VisitMut<ParenthesizeExpressionFragments> {
 public:
  void visit_expr_group(Node& group) {
    walk(group);
    group.delimiter = Delimiter::Parenthesis;
  }
  // Items in the body are printed as written.
  void visit_item(Node&) {}
};

class AssociatedTypeImplTraits : public VisitMut<AssociatedTypeImplTraits> {
 public:
  explicit AssociatedTypeImplTraits(const AssocTypeSet& set) : set_(&set) {}
  bool found = false;

  void visit_type_path(Node& type) {
    if (type.child(NodeKind::QSelf) == nullptr) {
      if (const Node* path = type.child(NodeKind::Path)) check(*path);
    }
    walk(type);
  }

 private:
  void check(const Node& path) {
    const Node* segments[2] = {nullptr, nullptr};
    size_t count = 0;
    for (const Node& c : path.children) {
      if (!c.is(NodeKind::PathSegment)) continue;
      if (count < 2) segments[count] = &c;
      ++count;
    }
    if (count != 2 || path.children.front().is_punct(':')) return;
    if (segments[0]->children.empty() || !segments[0]->children[0].is_ident("Self")) return;
    if (segments[1]->children.empty() || !segments[1]->children[0].is_token()) return;
    if (set_->contains(ident_key(segments[1]->children[0].token))) found = true;
  }

  const AssocTypeSet* set_;
};

// The tokens of the block, moved out of it: the block is rebuilt afterwards.
TokenStream take_tokens(Node& block) {
  TokenStream out;
  to_tokens(std::move(block), out);
  return out;
}

size_t first_non_attribute(const Node& node) {
  size_t i = 0;
  while (i < node.children.size() && node.children[i].is(NodeKind::Attribute)) ++i;
  return i;
}

// `#[cfg(...)]` attributes of a parameter, which must guard its binding too.
void append_cfg_attributes(const Node& param, TokenStream& out) {
  for (size_t i = 0; i < first_non_attribute(param); ++i) {
    const Node& attribute = param.children[i];
    if (attribute.children.size() != 2 || !attribute.children[1].is_token()) continue;
    const TokenStream& meta = attribute.children[1].token.stream;
    bool is_cfg = !meta.empty() && meta[0].is_ident("cfg") && !(meta.size() > 1 && meta[1].is_punct(':'));
    if (is_cfg) to_tokens(attribute, out);
  }
}

// `let mut __self = self;` for a receiver; the `mut` is the user's.
void bind_receiver(const Node& receiver, TokenStream& out) {
  const TokenTree* self_token = nullptr;
  const TokenTree* mut_token = nullptr;
  for (size_t i = 0; i < receiver.children.size(); ++i) {
    const Node& c = receiver.children[i];
    if (c.is_ident("self")) {
      self_token = &c.token;
      if (i > 0 && receiver.children[i - 1].is_ident("mut")) mut_token = &receiver.children[i - 1].token;
      break;
    }
  }
  if (self_token == nullptr) return;
  TokenStream mut;
  if (mut_token != nullptr) mut.push_back(*mut_token);
  quote_into(out, "let #mut #name = #self;", Span::call_site(),
             {{"mut", std::move(mut)},
              {"name", tokens_of(TokenTree::ident("__self", self_token->span))},
              {"self", tokens_of(*self_token)}});
}

void bind_fn_arg(const Node& arg, size_t index, TokenStream& out) {
  const Node& pat = fn_arg_pat(arg);
  const Node& type = fn_arg_type(arg);
  if (type.is(NodeKind::TypeReference)) return;
  append_cfg_attributes(arg, out);
  if (pat.is(NodeKind::PatIdent)) {
    TokenStream mut;
    const Node* ident = nullptr;
    for (const Node& c : pat.children) {
      if (c.is_ident("mut")) mut.push_back(c.token);
      if (c.is_token() && c.token.is_ident() && !c.is_ident("mut") && !c.is_ident("ref")) {
        ident = &c;
        break;
      }
    }
    if (ident == nullptr) return;
    quote_into(out, "let #mut #ident = #ident;", Span::call_site(),
               {{"mut", std::move(mut)}, {"ident", tokens_of(ident->token)}});
    return;
  }
  TokenStream arg_name = tokens_of(positional_arg(index, pat));
  if (pat.is(NodeKind::PatWild)) {
    quote_into(out, "let #arg = #arg;", Span::call_site(), {{"arg", std::move(arg_name)}});
    return;
  }
  quote_into(out, "let #pat = { let #arg = #arg; #arg };", Span::call_site(),
             {{"pat", print(pat)}, {"arg", std::move(arg_name)}});
}

}  // namespace

void replace_impl_trait_with_infer(Node& type) { ReplaceImplTraitWithInfer().visit(type); }

bool contains_associated_type_impl_trait(Context context, const Node& type) {
  if (context.is_trait() || context.impl_trait_assoc_types() == nullptr) return false;
  AssociatedTypeImplTraits visitor(*context.impl_trait_assoc_types());
  // The visitor only reads; VisitMut hands out mutable references.
  visitor.visit(const_cast<Node&>(type));
  return visitor.found;
}

void transform_block(Context context, const Node& sig, Node& block) {
  const Node* async_keyword = sig.child_ident("async");
  const Node* params = sig.child(NodeKind::FnParams);
  const Node* return_type = sig.child(NodeKind::ReturnType);
  if (async_keyword == nullptr || params == nullptr || return_type == nullptr) return;

  // 1. One binding entry per parameter, in order.
  TokenStream bindings;
  bool has_receiver = false;
  size_t param_count = 0;
  for (const Node* param : fn_params(*params)) {
    if (param->is(NodeKind::Receiver)) {
      has_receiver = true;
      bind_receiver(*param, bindings);
    } else if (param->is(NodeKind::FnArg)) {
      bind_fn_arg(*param, param_count, bindings);
    }
    ++param_count;
  }

  // 2. Uses of `self` now name the moved receiver.
  if (has_receiver) ReplaceSelf().visit(block);
  ParenthesizeExpressionFragments().visit(block);

  // 3. The future's body.
  TokenStream inner;
  const Span call_site = Span::call_site();
  if (return_type->children.size() < 3) {
    quote_into(inner, "#bindings let _: () = #block;", call_site,
               {{"bindings", std::move(bindings)}, {"block", take_tokens(block)}});
  } else if (contains_associated_type_impl_trait(context, return_type->children.back())) {
    if (param_count == 0) {
      to_tokens(std::move(block.children), inner);
    } else {
      inner = std::move(bindings);
      to_tokens(std::move(block), inner);
    }
  } else {
    Node ret = return_type->children.back();
    replace_impl_trait_with_infer(ret);
    TokenStream ret_tokens = print(ret);
    quote_into(inner,
               "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<#ret> { "
               "##[allow(unreachable_code)] return __ret; } "
               "#bindings let __ret: #ret = #block; ##[allow(unreachable_code)] __ret",
               call_site,
               {{"ret", std::move(ret_tokens)}, {"bindings", std::move(bindings)}, {"block", take_tokens(block)}});
  }

  // 4-5. The wrapper, at the `async` keyword, is the block's only statement.
  TokenStream wrapper = quote("Box::pin(async move { #inner })", async_keyword->token.span, {{"inner", std::move(inner)}});
  Node expr(NodeKind::ExprVerbatim);
  push_leaves(expr, std::move(wrapper));
  Node stmt(NodeKind::StmtExpr);
  stmt.push(std::move(expr));
  block.children.clear();
  block.push(std::move(stmt));
}

}  // namespace pinfut
