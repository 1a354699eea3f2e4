#include "expand/signature.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "bound.h"
#include "lifetime.h"
#include "quote/quote.h"
#include "receiver.h"
#include "syntax/print.h"

namespace pinfut {

namespace {

constexpr std::string_view kFutureLifetime = "pinfut";

Node punct_leaf(char ch, Span span, Spacing spacing = Spacing::Alone) {
  return Node::leaf(TokenTree::punct_char(ch, spacing, span));
}

Node future_lifetime(Span span) { return make_lifetime(kFutureLifetime, span); }

// A lifetime's own span: from its apostrophe to its name where the compiler
// can join them.
Span lifetime_span(const Node& lifetime) { return first_span(lifetime).join(last_span(lifetime)); }

// Index of the first child that is not an outer attribute.
size_t after_attributes(const Node& node) {
  size_t i = 0;
  while (i < node.children.size() && node.children[i].is(NodeKind::Attribute)) ++i;
  return i;
}

bool has_attributes(const Node& node) { return after_attributes(node) > 0; }

// Appends `predicate` to the where clause, separated from the written ones by
// a comma.
void append_predicate(Node& where_slot, Node predicate) {
  Node& clause = where_clause_or_default(where_slot);
  bool needs_comma = clause.children.size() > 1 && !clause.children.back().is_punct(',');
  if (needs_comma) clause.push(punct_leaf(',', Span::call_site()));
  clause.push(std::move(predicate));
}

// `BOUNDED: 'pinfut + MOVED_BOUNDS` with the `:`, `'pinfut` and `+` at `span`.
Node outlives_predicate(NodeKind kind, Node bounded, Span span, Node* moved_bounds) {
  Node predicate(kind);
  predicate.push(std::move(bounded));
  predicate.push(punct_leaf(':', span));
  Node bounds(NodeKind::Bounds);
  bounds.push(future_lifetime(span));
  if (moved_bounds != nullptr) {
    bounds.push(punct_leaf('+', span));
    for (Node& b : moved_bounds->children) bounds.push(std::move(b));
  }
  predicate.push(std::move(bounds));
  return predicate;
}

// `T: 'pinfut + BOUNDS` for a written type or lifetime parameter, or, for an
// attributed one (whose predicate could not carry its `#[cfg]`), `'pinfut` as
// the last of its own bounds.
void bound_generic_param(Node& param, Node& where_slot) {
  bool is_lifetime = param.is(NodeKind::LifetimeParam);
  size_t name_index = after_attributes(param);
  if (name_index >= param.children.size()) return;
  Span span = is_lifetime ? lifetime_span(param.children[name_index]) : param.children[name_index].token.span;

  // Remove the `:` and take the bounds out of the parameter.
  std::optional<Node> bounds;
  size_t colon = name_index + 1;
  if (colon < param.children.size() && param.children[colon].is_punct(':')) {
    span = param.children[colon].token.span;
    param.children.erase(param.children.begin() + static_cast<std::ptrdiff_t>(colon));
    if (colon < param.children.size() && param.children[colon].is(NodeKind::Bounds)) {
      bounds = std::move(param.children[colon]);
      param.children.erase(param.children.begin() + static_cast<std::ptrdiff_t>(colon));
    }
  }

  if (has_attributes(param)) {
    Node own(NodeKind::Bounds);
    if (bounds) {
      own = std::move(*bounds);
      if (!own.children.empty() && !own.children.back().is_punct('+')) own.push(punct_leaf('+', Span::call_site()));
    }
    own.push(future_lifetime(Span::call_site()));
    auto at = param.children.begin() + static_cast<std::ptrdiff_t>(colon);
    at = param.children.insert(at, punct_leaf(':', Span::call_site()));
    param.children.insert(at + 1, std::move(own));
    return;
  }

  Node bounded = param.children[name_index];
  if (!is_lifetime) {
    Node segment(NodeKind::PathSegment);
    segment.push(std::move(bounded));
    Node path(NodeKind::Path);
    path.push(std::move(segment));
    bounded = Node(NodeKind::TypePath);
    bounded.push(std::move(path));
  }
  // Without bounds the predicate still ends in the `+` (`T: 'pinfut +`).
  if (!bounds) bounds = Node(NodeKind::Bounds);
  NodeKind kind = is_lifetime ? NodeKind::PredicateLifetime : NodeKind::PredicateType;
  append_predicate(where_slot, outlives_predicate(kind, std::move(bounded), span, &*bounds));
}

// A generic parameter with the comma written after it, if any.
struct GenericEntry {
  Node param;
  std::optional<Node> comma;
};

// Splits a Generics slot into its `<`, parameters and `>`.
struct GenericList {
  std::optional<Node> open;
  std::vector<GenericEntry> params;
  std::optional<Node> close;
};

GenericList split_generics(Node& generics) {
  GenericList list;
  for (Node& child : generics.children) {
    if (child.is_punct('<') && !list.open) {
      list.open = std::move(child);
    } else if (child.is_punct('>')) {
      list.close = std::move(child);
    } else if (child.is_punct(',')) {
      if (!list.params.empty()) list.params.back().comma = std::move(child);
    } else {
      list.params.push_back({std::move(child), std::nullopt});
    }
  }
  generics.children.clear();
  return list;
}

// Lifetime parameters first, then type and const parameters, each group in
// list order; written commas are kept, missing ones supplied at the call site.
void join_generics(Node& generics, GenericList list) {
  std::vector<GenericEntry*> order;
  for (GenericEntry& e : list.params) {
    if (e.param.is(NodeKind::LifetimeParam)) order.push_back(&e);
  }
  for (GenericEntry& e : list.params) {
    if (!e.param.is(NodeKind::LifetimeParam)) order.push_back(&e);
  }
  generics.push(std::move(*list.open));
  for (size_t i = 0; i < order.size(); ++i) {
    generics.push(std::move(order[i]->param));
    if (order[i]->comma) {
      generics.push(std::move(*order[i]->comma));
    } else if (i + 1 < order.size()) {
      generics.push(punct_leaf(',', Span::call_site()));
    }
  }
  generics.push(std::move(*list.close));
}

// The written type of a `self: TYPE` receiver, or null for the shorthand
// forms.
const Node* receiver_written_type(const Node& receiver) {
  for (size_t i = 0; i + 1 < receiver.children.size(); ++i) {
    if (receiver.children[i].is_punct(':')) return &receiver.children.back();
  }
  return nullptr;
}

// `Self` written as a bare one-segment path without arguments.
bool is_bare_self(const Node& type) {
  if (!type.is(NodeKind::TypePath) || type.children.size() != 1) return false;
  const Node& path = type.children[0];
  if (path.children.size() != 1 || !path.children[0].is(NodeKind::PathSegment)) return false;
  const Node& segment = path.children[0];
  return segment.children.size() == 1 && segment.children[0].is_ident("Self");
}

// `...::Arc<Self>`: a path whose last segment is `Arc` with exactly one
// angle-bracketed argument, the bare type `Self`.
bool is_arc_of_self(const Node& type) {
  if (!type.is(NodeKind::TypePath) || type.child(NodeKind::QSelf) != nullptr) return false;
  const Node* path = type.child(NodeKind::Path);
  if (path == nullptr || path->children.empty() || !path->children.back().is(NodeKind::PathSegment)) return false;
  const Node& last = path->children.back();
  if (last.children.empty() || !last.children[0].is_ident("Arc")) return false;
  const Node* args = last.child(NodeKind::AngleBracketedArgs);
  if (args == nullptr) return false;
  const Node* only = nullptr;
  for (const Node& a : args->children) {
    if (!a.is(NodeKind::GenericArgument)) continue;
    if (only != nullptr) return false;
    only = &a;
  }
  return only != nullptr && only->children.size() == 1 && is_bare_self(only->children[0]);
}

// The auto-trait bounds `Self` may need, by the receiver's type.
std::vector<InferredBound> self_bounds_for(const Node& params, bool no_send) {
  if (no_send) return {};
  std::vector<const Node*> all = fn_params(params);
  if (all.empty() || !all.front()->is(NodeKind::Receiver)) return {InferredBound::Send};
  const Node& receiver = *all.front();
  if (const Node* type = receiver_written_type(receiver)) {
    if (type->is(NodeKind::TypeReference)) {
      return type->child_ident("mut") != nullptr ? std::vector{InferredBound::Send} : std::vector{InferredBound::Sync};
    }
    if (is_arc_of_self(*type)) return {InferredBound::Sync, InferredBound::Send};
    return {InferredBound::Send};
  }
  size_t first = after_attributes(receiver);
  bool by_reference = first < receiver.children.size() && receiver.children[first].is_punct('&');
  if (by_reference && receiver.child_ident("mut") == nullptr) return {InferredBound::Sync};
  return {InferredBound::Send};
}

// `Self: B1 + ... + 'pinfut`, every token at the call site.
Node self_predicate(const std::vector<InferredBound>& bounds) {
  Node predicate(NodeKind::PredicateType);
  predicate.push(TokenTree::ident("Self", Span::call_site()));
  predicate.push(punct_leaf(':', Span::call_site()));
  TokenStream tokens;
  for (InferredBound b : bounds) {
    to_tokens(b, tokens);
    tokens.push_back(TokenTree::punct_char('+', Spacing::Alone, Span::call_site()));
  }
  push_leaves(predicate, std::move(tokens));
  predicate.push(future_lifetime(Span::call_site()));
  return predicate;
}

// Drops the `ref` and `mut` binding modes of an identifier pattern.
void strip_binding_modes(Node& pat_ident) {
  while (!pat_ident.children.empty() &&
         (pat_ident.children.front().is_ident("ref") || pat_ident.children.front().is_ident("mut"))) {
    pat_ident.children.erase(pat_ident.children.begin());
  }
}

// Step 10 for one typed parameter.
void rewrite_fn_arg(Node& arg, size_t index) {
  Node& pat = fn_arg_pat(arg);
  Node& type = fn_arg_type(arg);
  if (!type.is(NodeKind::TypeReference)) {
    if (pat.is(NodeKind::PatIdent)) {
      strip_binding_modes(pat);
    } else {
      TokenTree name = positional_arg(index, pat);
      std::optional<TokenTree> mut = mut_pat(pat);
      Node replacement(NodeKind::PatIdent);
      if (mut) replacement.push(std::move(*mut));
      replacement.push(std::move(name));
      pat = std::move(replacement);
    }
  }
  AddLifetimeToImplTrait().visit(type);
}

void remove_by_value_receiver_mut(Node& receiver) {
  size_t first = after_attributes(receiver);
  if (first < receiver.children.size() && receiver.children[first].is_ident("mut")) {
    receiver.children.erase(receiver.children.begin() + static_cast<std::ptrdiff_t>(first));
  }
}

// RET_ARROW and RET: the return type as written, or `-> ()` at the call site.
struct ReturnParts {
  TokenStream arrow;
  TokenStream type;
};

ReturnParts capture_return(const Node& return_type) {
  ReturnParts parts;
  if (return_type.children.size() >= 3) {
    parts.arrow.push_back(return_type.children[0].token);
    parts.arrow.push_back(return_type.children[1].token);
    to_tokens(return_type.children.back(), parts.type);
  } else {
    append_punct(parts.arrow, "->", Span::call_site());
    parts.type.push_back(TokenTree::group(Delimiter::Parenthesis, {}, Span::call_site()));
  }
  return parts;
}

void replace_return_type(Node& return_type, ReturnParts parts, bool no_send) {
  TokenStream future = quote(no_send ? "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + 'pinfut>>"
                                     : "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + "
                                       "::core::marker::Send + 'pinfut>>",
                             Span::call_site(), {{"ret", std::move(parts.type)}});
  return_type.children.clear();
  push_leaves(return_type, std::move(parts.arrow));
  Node type(NodeKind::TypeVerbatim);
  push_leaves(type, std::move(future));
  return_type.push(std::move(type));
}

}  // namespace

std::vector<Node*> fn_params(Node& params) {
  std::vector<Node*> out;
  for (Node& c : params.children) {
    if (c.is(NodeKind::Receiver) || c.is(NodeKind::FnArg) || c.is(NodeKind::Variadic)) out.push_back(&c);
  }
  return out;
}

std::vector<const Node*> fn_params(const Node& params) {
  std::vector<const Node*> out;
  for (const Node& c : params.children) {
    if (c.is(NodeKind::Receiver) || c.is(NodeKind::FnArg) || c.is(NodeKind::Variadic)) out.push_back(&c);
  }
  return out;
}

Node& fn_arg_pat(Node& arg) { return arg.children[after_attributes(arg)]; }
Node& fn_arg_type(Node& arg) { return arg.children.back(); }
const Node& fn_arg_pat(const Node& arg) { return arg.children[after_attributes(arg)]; }
const Node& fn_arg_type(const Node& arg) { return arg.children.back(); }

TokenTree positional_arg(size_t index, const Node& pattern) {
  Span location = first_span(pattern).join(last_span(pattern));
  return TokenTree::ident("__arg" + std::to_string(index), Span::mixed_site().located_at(location));
}

Node& where_clause_or_default(Node& where_clause) {
  if (where_clause.children.empty()) where_clause.push(TokenTree::ident("where", Span::call_site()));
  return where_clause;
}

void transform_sig(Context context, Node& sig, bool has_self, bool has_default, bool no_send) {
  size_t async_index = sig.children.size();
  for (size_t i = 0; i < sig.children.size(); ++i) {
    if (sig.children[i].is_ident("async")) async_index = i;
  }
  Node* generics = sig.child(NodeKind::Generics);
  Node* params = sig.child(NodeKind::FnParams);
  Node* return_type = sig.child(NodeKind::ReturnType);
  Node* where_slot = sig.child(NodeKind::WhereClause);
  if (async_index == sig.children.size() || generics == nullptr || params == nullptr || return_type == nullptr ||
      where_slot == nullptr) {
    return;
  }

  // 1. `fn` takes the place (and span) of `async`.
  Span async_span = sig.children[async_index].token.span;
  sig.children.erase(sig.children.begin() + static_cast<std::ptrdiff_t>(async_index));
  generics = sig.child(NodeKind::Generics);
  params = sig.child(NodeKind::FnParams);
  return_type = sig.child(NodeKind::ReturnType);
  where_slot = sig.child(NodeKind::WhereClause);
  Node* fn_keyword = sig.child_ident("fn");
  if (fn_keyword != nullptr) fn_keyword->token.span = async_span;
  const Node* name = fn_keyword != nullptr ? fn_keyword + 1 : nullptr;

  // 2. The return type as written, before anything below changes it.
  ReturnParts ret = capture_return(*return_type);

  // 3. Name the elided lifetimes of the receiver and the parameter types.
  CollectLifetimes collector;
  for (Node* param : fn_params(*params)) {
    if (param->is(NodeKind::Receiver)) {
      collector.visit(*param);
    } else if (param->is(NodeKind::FnArg)) {
      collector.visit(fn_arg_type(*param));
    }
  }

  // 4. The method's own generic parameters outlive the future.
  for (Node& param : generics->children) {
    if (param.is(NodeKind::TypeParam) || param.is(NodeKind::LifetimeParam)) bound_generic_param(param, *where_slot);
  }

  // 5. Lifetimes of the trait or impl that the inputs name.
  auto cursor = context.lifetimes(collector.explicit_lifetimes);
  while (const Node* declared = cursor.next()) {
    Span span = lifetime_span(*declared);
    append_predicate(*where_slot, outlives_predicate(NodeKind::PredicateLifetime, *declared, span, nullptr));
  }

  // 6-8. `<`, `>`, the named elided lifetimes and `'pinfut`.
  GenericList list = split_generics(*generics);
  if (!list.open) list.open = punct_leaf('<', name != nullptr ? name->token.span : Span::call_site());
  if (!list.close) list.close = punct_leaf('>', params->group_span);
  for (Node& lifetime : collector.elided) {
    Span span = lifetime_span(lifetime);
    Node param(NodeKind::LifetimeParam);
    param.push(lifetime);
    list.params.push_back({std::move(param), std::nullopt});
    append_predicate(*where_slot, outlives_predicate(NodeKind::PredicateLifetime, lifetime, span, nullptr));
  }
  Node future_param(NodeKind::LifetimeParam);
  future_param.push(future_lifetime(Span::call_site()));
  list.params.push_back({std::move(future_param), std::nullopt});
  join_generics(*generics, std::move(list));

  // 9. `Self` outlives the future, with the auto traits a default body needs.
  if (has_self) {
    std::vector<InferredBound> kept;
    if (context.is_trait() && has_default) {
      for (InferredBound b : self_bounds_for(*params, no_send)) {
        if (!has_bound(context.supertraits(), b)) kept.push_back(b);
      }
    }
    append_predicate(*where_slot, self_predicate(kept));
  }

  // 10. Plain parameter names.
  size_t index = 0;
  for (Node* param : fn_params(*params)) {
    if (param->is(NodeKind::Receiver)) {
      size_t first = after_attributes(*param);
      bool by_reference = first < param->children.size() && param->children[first].is_punct('&');
      if (!by_reference) remove_by_value_receiver_mut(*param);
    } else if (param->is(NodeKind::FnArg)) {
      rewrite_fn_arg(*param, index);
    }
    ++index;
  }

  // 11. The boxed future.
  replace_return_type(*return_type, std::move(ret), no_send);
}

}  // namespace pinfut
