#include "expand/signature.h"

#include <string_view>
#include <vector>

#include "expand/bound.h"
#include "expand/lifetime.h"
#include "expand/params.h"
#include "expand/receiver.h"
#include "quote/quote.h"
#include "syntax/ast.h"

namespace pinfut {
namespace {

constexpr std::string_view kFutureLifetime = "pinfut";

// A lifetime's own span: from its apostrophe to its name where the compiler
// can join them.
Span sig_lifetime_span(const Tree& tree, Element lifetime) {
  return tree.first_span(lifetime).join(tree.last_span(lifetime));
}

// Appends `predicate` to the children of a where clause, separated from the
// written ones by a comma; gives the clause a `where` (call site) when it had
// none. The children are collected apart and set once: appending to the
// clause itself would copy its whole list for every predicate.
void sig_append_predicate(Tree& tree, std::vector<Element>& where_clause, NodeId predicate) {
  size_t count = where_clause.size();
  if (count == 0) {
    where_clause.push_back(tree.add_ident("where", Span::call_site()));
  } else if (count > 1 && !tree.is_punct(where_clause.back(), ',')) {
    where_clause.push_back(tree.add_punct(',', Span::call_site()));
  }
  where_clause.push_back(predicate);
}

// `BOUNDED: 'pinfut + MOVED_BOUNDS...` with the `:`, `'pinfut` and `+` at
// `span`; without moved bounds just `BOUNDED: 'pinfut`.
NodeId sig_outlives_predicate(Tree& tree, NodeKind kind, Element bounded, Span span, const NodeId* moved_bounds) {
  std::vector<Element> bounds{make_lifetime(tree, kFutureLifetime, span)};
  if (moved_bounds != nullptr) {
    bounds.push_back(tree.add_punct('+', span));
    for (Element b : tree.children(*moved_bounds)) bounds.push_back(b);
  }
  NodeId bounds_node = tree.add(NodeKind::Bounds, bounds);
  return tree.add(kind, {bounded, tree.add_punct(':', span), bounds_node});
}

// `T: 'pinfut + BOUNDS` for a written type or lifetime parameter, or, for an
// attributed one (whose predicate could not carry its `#[cfg]`), `'pinfut` as
// the last of its own bounds.
void sig_bound_generic_param(Tree& tree, NodeId param, std::vector<Element>& where_clause) {
  bool is_lifetime = tree.is(param, NodeKind::LifetimeParam);
  size_t name_index = tree.after_attributes(param);
  if (name_index >= tree.child_count(param)) return;
  Element name = tree.child(param, name_index);
  Span span = is_lifetime ? sig_lifetime_span(tree, name) : tree.first_span(name);

  // Remove the `:` and take the bounds out of the parameter.
  NodeId bounds;
  size_t colon = name_index + 1;
  if (colon < tree.child_count(param) && tree.is_punct(tree.child(param, colon), ':')) {
    span = tree.first_span(tree.child(param, colon));
    tree.erase(param, colon);
    if (colon < tree.child_count(param) && tree.is(tree.child(param, colon), NodeKind::Bounds)) {
      bounds = tree.child(param, colon).node();
      tree.erase(param, colon);
    }
  }

  if (tree.after_attributes(param) > 0) {
    std::vector<Element> own;
    if (bounds.valid()) {
      std::span<const Element> written = tree.children(bounds);
      own.assign(written.begin(), written.end());
      if (!own.empty() && !tree.is_punct(own.back(), '+')) own.push_back(tree.add_punct('+', Span::call_site()));
    }
    own.push_back(make_lifetime(tree, kFutureLifetime, Span::call_site()));
    Element colon_and_bounds[] = {tree.add_punct(':', Span::call_site()), tree.add(NodeKind::Bounds, own)};
    tree.insert(param, colon, colon_and_bounds);
    return;
  }

  Element bounded = name;
  if (!is_lifetime) {
    NodeId segment = tree.add(NodeKind::PathSegment, {name});
    NodeId path = tree.add(NodeKind::Path, {segment});
    bounded = tree.add(NodeKind::TypePath, {path});
  }
  // Without bounds the predicate still ends in the `+` (`T: 'pinfut +`).
  if (!bounds.valid()) bounds = tree.add(NodeKind::Bounds, {});
  NodeKind kind = is_lifetime ? NodeKind::PredicateLifetime : NodeKind::PredicateType;
  sig_append_predicate(tree, where_clause, sig_outlives_predicate(tree, kind, bounded, span, &bounds));
}

// A generic parameter with the comma written after it, if any.
struct SigGenericEntry {
  Element param;
  Element comma;
};

// Rebuilds a Generics slot as `<` lifetime parameters, then type and const
// parameters, each group in list order, `>`; written commas are kept,
// missing ones supplied at the call site.
void sig_join_generics(Tree& tree, NodeId generics, Element open, Element close,
                       const std::vector<SigGenericEntry>& params) {
  std::vector<const SigGenericEntry*> order;
  for (const SigGenericEntry& e : params) {
    if (tree.is(e.param, NodeKind::LifetimeParam)) order.push_back(&e);
  }
  for (const SigGenericEntry& e : params) {
    if (!tree.is(e.param, NodeKind::LifetimeParam)) order.push_back(&e);
  }
  std::vector<Element> children{open};
  for (size_t i = 0; i < order.size(); ++i) {
    children.push_back(order[i]->param);
    if (order[i]->comma.valid()) {
      children.push_back(order[i]->comma);
    } else if (i + 1 < order.size()) {
      children.push_back(tree.add_punct(',', Span::call_site()));
    }
  }
  children.push_back(close);
  tree.set_children(generics, children);
}

// Splits a Generics slot into its `<`, parameters and `>`.
void sig_split_generics(const Tree& tree, NodeId generics, Element& open, Element& close,
                        std::vector<SigGenericEntry>& params) {
  for (Element child : tree.children(generics)) {
    if (tree.is_punct(child, '<') && !open.valid()) {
      open = child;
    } else if (tree.is_punct(child, '>')) {
      close = child;
    } else if (tree.is_punct(child, ',')) {
      if (!params.empty()) params.back().comma = child;
    } else {
      params.push_back({child, Element()});
    }
  }
}

// `Self` written as a bare one-segment path without arguments.
bool sig_is_bare_self(const Tree& tree, Element type) {
  if (!tree.is(type, NodeKind::TypePath) || tree.child_count(type.node()) != 1) return false;
  Element path = tree.child(type.node(), 0);
  if (!tree.is(path, NodeKind::Path) || tree.child_count(path.node()) != 1) return false;
  Element segment = tree.child(path.node(), 0);
  return tree.is(segment, NodeKind::PathSegment) && tree.child_count(segment.node()) == 1 &&
         tree.is_keyword(tree.child(segment.node(), 0), Keyword::SelfType);
}

// `...::Arc<Self>`: a path whose last segment is `Arc` with exactly one
// angle-bracketed argument, the bare type `Self`.
bool sig_is_arc_of_self(const Tree& tree, NodeId type) {
  if (!tree.is(type, NodeKind::TypePath)) return false;
  ast::TypePath type_path(tree, type);
  if (type_path.qself()) return false;
  ast::Path path = type_path.path();
  if (!path || path.children().empty() || !tree.is(path.children().back(), NodeKind::PathSegment)) return false;
  ast::PathSegment last(tree, path.children().back());
  if (!last.ident().valid() || !tree.token(last.ident()).is(Keyword::Arc)) return false;
  ast::AngleBracketedArgs args = last.angle_args();
  if (!args) return false;
  Element only;
  for (Element a : args.children()) {
    if (!tree.is(a, NodeKind::GenericArgument)) continue;
    if (only.valid()) return false;
    only = a;
  }
  return only.valid() && tree.child_count(only.node()) == 1 && sig_is_bare_self(tree, tree.child(only.node(), 0));
}

// The auto-trait bounds `Self` may need, by the receiver's type; `count`
// of them in `out`.
size_t sig_self_bounds_for(const Tree& tree, const std::vector<NodeId>& params, bool no_send, InferredBound out[2]) {
  if (no_send) return 0;
  out[0] = InferredBound::Send;
  if (params.empty() || !tree.is(params.front(), NodeKind::Receiver)) return 1;
  ast::Receiver receiver(tree, params.front());
  if (ast::View type = receiver.type()) {
    // A fragment's type (`self: $t`) is the type it holds.
    while (type.kind() == NodeKind::TypeGroup && ast::TypeGroup(tree, type.id()).elem()) {
      type = ast::TypeGroup(tree, type.id()).elem();
    }
    if (type.kind() == NodeKind::TypeReference) {
      if (!ast::TypeReference(tree, type.id()).mut_keyword().valid()) out[0] = InferredBound::Sync;
      return 1;
    }
    if (sig_is_arc_of_self(tree, type.id())) {
      out[0] = InferredBound::Sync;
      out[1] = InferredBound::Send;
      return 2;
    }
    return 1;
  }
  if (receiver.ampersand().valid() && !receiver.mut_keyword().valid()) out[0] = InferredBound::Sync;
  return 1;
}

// `Self: B1 + ... + 'pinfut`, every token at the call site.
NodeId sig_self_predicate(Tree& tree, const InferredBound* bounds, size_t count) {
  Span span = Span::call_site();
  std::vector<Element> children{tree.add_ident("Self", span), tree.add_punct(':', span)};
  for (size_t i = 0; i < count; ++i) {
    append_path(tree, bounds[i], children);
    children.push_back(tree.add_punct('+', span));
  }
  children.push_back(make_lifetime(tree, kFutureLifetime, span));
  return tree.add(NodeKind::PredicateType, children);
}

// Step 10 for one typed parameter.
void sig_rewrite_fn_arg(Tree& tree, NodeId arg, size_t index) {
  ast::FnArg fn_arg(tree, arg);
  ast::View pat = fn_arg.pat();
  switch (param_binding(tree, arg)) {
    case ParamBinding::Kept: break;
    case ParamBinding::Ident:
      // The `mut` goes: the body's binding carries it.
      if (TokenId mut_keyword = ast::PatIdent(tree, pat.id()).mut_keyword(); mut_keyword.valid()) {
        tree.erase(pat.id(), tree.index_of(pat.id(), mut_keyword));
      }
      break;
    case ParamBinding::IdentPattern: {
      // A new node: the pattern as written is the body's to bind.
      Element name[] = {ast::PatIdent(tree, pat.id()).name()};
      tree.replace(arg, tree.index_of(arg, pat.id()), tree.add(NodeKind::PatIdent, name));
      break;
    }
    case ParamBinding::Wildcard:
    case ParamBinding::Destructured: {
      TokenId name = positional_arg(tree, index, pat.id());
      TokenId user_mut = mut_pat(tree, pat.id());
      std::vector<Element> replacement;
      if (user_mut.valid()) replacement.push_back(tree.add_ident("mut", tree.token(user_mut).span));
      replacement.push_back(name);
      tree.replace(arg, tree.index_of(arg, pat.id()), tree.add(NodeKind::PatIdent, replacement));
      break;
    }
  }
  if (ast::View type = fn_arg.type()) AddLifetimeToImplTrait(tree).walk(type.id());
}

// The boxed future, its `->` the written one or a new one at the call site.
void sig_replace_return_type(Tree& tree, NodeId return_type, bool no_send) {
  Element arrow[2];
  Element ret;
  ast::ReturnType written(tree, return_type);
  if (written.type()) {
    arrow[0] = written.arrow();
    arrow[1] = written.arrow_head();
    ret = written.type().id();
  } else {
    arrow[0] = tree.add_punct('-', Span::call_site(), Spacing::Joint);
    arrow[1] = tree.add_punct('>', Span::call_site());
    ret = tree.add_group(NodeKind::TypeTuple, Delimiter::Parenthesis, Span::call_site(), {});
  }
  NodeId future = quote(tree, NodeKind::TypeVerbatim,
                        no_send ? "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + 'pinfut>>"_template
                                : "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + "
                                  "::core::marker::Send + 'pinfut>>"_template,
                        Span::call_site(), {{"ret", std::span<const Element>(&ret, 1)}});
  tree.set_children(return_type, {{arrow[0], arrow[1], future}});
}


// `fn` takes the place (and span) of `async`.
void sig_replace_async(Tree& tree, NodeId signature, TokenId async_keyword) {
  Span async_span = tree.token(async_keyword).span;
  tree.erase(signature, tree.index_of(signature, async_keyword));
  TokenId fn_keyword = ast::Signature(tree, signature).fn_keyword();
  if (fn_keyword.valid()) tree.tokens().set_span(fn_keyword, async_span);
}

// Names the elided lifetimes of the receiver and the parameter types in
// `collector`.
void sig_name_elided_lifetimes(Tree& tree, const std::vector<NodeId>& params, CollectLifetimes& collector) {
  for (NodeId param : params) {
    if (tree.is(param, NodeKind::Receiver)) {
      collector.walk(param);
    } else if (tree.is(param, NodeKind::FnArg)) {
      if (ast::View type = ast::FnArg(tree, param).type()) collector.walk(type.id());
    }
  }
}

// The method's own generic parameters outlive the future.
void sig_bound_generics(Tree& tree, NodeId generics, std::vector<Element>& where) {
  // By index: adding predicates grows the arena that holds the list.
  for (size_t i = 0; i < tree.child_count(generics); ++i) {
    Element param = tree.child(generics, i);
    if (tree.is(param, NodeKind::TypeParam) || tree.is(param, NodeKind::LifetimeParam)) {
      sig_bound_generic_param(tree, param.node(), where);
    }
  }
}

// The lifetimes of the trait or impl that the inputs name outlive the
// future.
void sig_bound_context_lifetimes(Tree& tree, Context context, const CollectLifetimes& collector,
                                 std::vector<Element>& where) {
  auto cursor = context.lifetimes(collector.explicit_lifetimes);
  for (NodeId declared = cursor.next(); declared.valid(); declared = cursor.next()) {
    Span span = sig_lifetime_span(tree, declared);
    sig_append_predicate(tree, where, sig_outlives_predicate(tree, NodeKind::PredicateLifetime, declared, span, nullptr));
  }
}

// `<`, `>`, the named elided lifetimes, each outliving the future, and
// `'pinfut`.
void sig_add_lifetime_params(Tree& tree, const ast::Signature& sig, const CollectLifetimes& collector,
                             std::vector<Element>& where) {
  NodeId generics = sig.generics().id();
  TokenId name = sig.name();
  Element open;
  Element close;
  std::vector<SigGenericEntry> list;
  sig_split_generics(tree, generics, open, close, list);
  if (!open.valid()) open = tree.add_punct('<', name.valid() ? tree.token(name).span : Span::call_site());
  if (!close.valid()) close = tree.add_punct('>', tree.token(tree.group(sig.params().id())).span);
  for (NodeId lifetime : collector.elided) {
    Span span = sig_lifetime_span(tree, lifetime);
    list.push_back({tree.add(NodeKind::LifetimeParam, {lifetime}), Element()});
    sig_append_predicate(tree, where, sig_outlives_predicate(tree, NodeKind::PredicateLifetime, lifetime, span, nullptr));
  }
  list.push_back({tree.add(NodeKind::LifetimeParam, {make_lifetime(tree, kFutureLifetime, Span::call_site())}),
                  Element()});
  sig_join_generics(tree, generics, open, close, list);
}

// `Self` outlives the future, with the auto traits a default body needs.
void sig_bound_self(Tree& tree, Context context, const std::vector<NodeId>& params, SigOptions options,
                    std::vector<Element>& where) {
  InferredBound kept[2];
  size_t count = 0;
  if (context.is_trait() && options.default_body) {
    InferredBound wanted[2];
    size_t wanted_count = sig_self_bounds_for(tree, params, options.no_send, wanted);
    for (size_t i = 0; i < wanted_count; ++i) {
      if (!has_bound(tree, context.supertraits(), wanted[i])) kept[count++] = wanted[i];
    }
  }
  sig_append_predicate(tree, where, sig_self_predicate(tree, kept, count));
}

// Plain parameter names; a by-value receiver loses its `mut`, which the
// body's binding carries.
void sig_name_params(Tree& tree, const std::vector<NodeId>& params) {
  for (size_t index = 0; index < params.size(); ++index) {
    NodeId param = params[index];
    if (tree.is(param, NodeKind::Receiver)) {
      ast::Receiver receiver(tree, param);
      TokenId mut_keyword = receiver.mut_keyword();
      if (!receiver.ampersand().valid() && mut_keyword.valid()) tree.erase(param, tree.index_of(param, mut_keyword));
    } else if (tree.is(param, NodeKind::FnArg)) {
      sig_rewrite_fn_arg(tree, param, index);
    }
  }
}

}  // namespace

void transform_sig(Tree& tree, Context context, NodeId signature, SigOptions options) {
  ast::Signature sig(tree, signature);
  TokenId async_keyword = sig.async_keyword();
  NodeId params = sig.params().id();
  NodeId return_type = sig.return_type().id();
  NodeId where_clause = sig.where_clause().id();
  if (!async_keyword.valid() || !sig.generics() || !params.valid() || !return_type.valid() || !where_clause.valid()) {
    return;
  }
  sig_replace_async(tree, signature, async_keyword);
  // The return type as written is kept: nothing below changes it before it
  // goes into the future, last.
  std::vector<NodeId> all_params = ast::fn_params(tree, params);
  CollectLifetimes collector(tree);
  sig_name_elided_lifetimes(tree, all_params, collector);
  std::vector<Element> where(tree.children(where_clause).begin(), tree.children(where_clause).end());
  sig_bound_generics(tree, sig.generics().id(), where);
  sig_bound_context_lifetimes(tree, context, collector, where);
  sig_add_lifetime_params(tree, sig, collector, where);
  if (options.uses_self) sig_bound_self(tree, context, all_params, options, where);
  tree.set_children(where_clause, where);
  sig_name_params(tree, all_params);
  sig_replace_return_type(tree, return_type, options.no_send);
}

}  // namespace pinfut
