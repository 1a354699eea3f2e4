// Generic parameters, `for<...>` binders, where clauses and bounds.
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// `<` (GenericParam (`,` GenericParam)* `,`?)? `>`, appended to `into`;
// shared by Generics and BoundLifetimes.
Result<Ok> generics_param_list(ParseStream& input, Node& into) {
  PINFUT_CHECK(expect_punct(input, '<', into));
  while (!input.is_empty() && !input.peek_punct('>')) {
    PINFUT_TRY(Node param, parse_generic_param(input));
    into.push(std::move(param));
    if (!eat_punct(input, ',', into)) break;
  }
  if (!input.peek_punct('>')) {
    Lookahead lookahead(input);
    lookahead.peek_punct(',');
    lookahead.peek_punct('>');
    return lookahead.error();
  }
  into.push(input.take());
  return Ok{};
}

// LifetimeBounds := Lifetime (`+` Lifetime)* `+`?
Result<Node> generics_lifetime_bounds(ParseStream& input) {
  Node bounds(NodeKind::Bounds);
  for (;;) {
    PINFUT_TRY(Node lifetime, parse_lifetime(input));
    bounds.push(std::move(lifetime));
    if (!eat_punct(input, '+', bounds) || !input.peek_lifetime()) return bounds;
  }
}

// `:` Bounds?   appended to `into` when a `:` follows.
Result<Ok> generics_colon_bounds(ParseStream& input, Node& into) {
  if (!input.peek_punct(':') || input.peek_op("::")) return Ok{};
  into.push(input.take());
  if (!type_internal::peek_bound_start(input)) return Ok{};
  PINFUT_TRY(Node bounds, parse_bounds(input, true));
  into.push(std::move(bounds));
  return Ok{};
}

// ConstDefault := ConstArg | Path    (`N` names another const parameter)
Result<Node> generics_const_default(ParseStream& input) {
  if (type_internal::peek_const_arg(input)) return type_internal::parse_const_arg(input);
  PINFUT_TRY(Node path, parse_path(input, PathStyle::Expression));
  Node expr(NodeKind::ExprPath);
  expr.push(std::move(path));
  return expr;
}

// TypeParam := IDENT (`:` Bounds?)? (`=` Type)?
Result<Ok> generics_type_param(ParseStream& input, Node& param) {
  PINFUT_CHECK(expect_ident(input, param));
  PINFUT_CHECK(generics_colon_bounds(input, param));
  if (!eat_punct(input, '=', param)) return Ok{};
  PINFUT_TRY(Node ty, parse_type(input));
  param.push(std::move(ty));
  return Ok{};
}

// ConstParam := `const` IDENT `:` Type (`=` ConstDefault)?
Result<Ok> generics_const_param(ParseStream& input, Node& param) {
  param.push(input.take());
  PINFUT_CHECK(expect_ident(input, param));
  PINFUT_CHECK(expect_punct(input, ':', param));
  PINFUT_TRY(Node ty, parse_type(input));
  param.push(std::move(ty));
  if (!eat_punct(input, '=', param)) return Ok{};
  PINFUT_TRY(Node value, generics_const_default(input));
  param.push(std::move(value));
  return Ok{};
}

// WherePredicate := Lifetime `:` LifetimeBounds?
//                 | BoundLifetimes? Type `:` Bounds?
Result<Node> generics_where_predicate(ParseStream& input) {
  if (input.peek_lifetime()) {
    Node predicate(NodeKind::PredicateLifetime);
    PINFUT_TRY(Node lifetime, parse_lifetime(input));
    predicate.push(std::move(lifetime));
    PINFUT_CHECK(expect_punct(input, ':', predicate));
    if (!input.peek_lifetime()) return predicate;
    PINFUT_TRY(Node bounds, generics_lifetime_bounds(input));
    predicate.push(std::move(bounds));
    return predicate;
  }
  Node predicate(NodeKind::PredicateType);
  if (input.peek_ident("for") && input.peek_punct('<', 1)) {
    PINFUT_TRY(Node binder, parse_bound_lifetimes(input));
    predicate.push(std::move(binder));
  }
  PINFUT_TRY(Node ty, parse_type(input));
  predicate.push(std::move(ty));
  if (!input.peek_punct(':') || input.peek_op("::")) return input.error("expected `:`");
  PINFUT_CHECK(generics_colon_bounds(input, predicate));
  return predicate;
}

// A where clause runs up to the body, the `;` of a declaration or the `=`
// of a type alias.
bool generics_where_ends(const ParseStream& input) {
  return input.is_empty() || input.peek_group(Delimiter::Brace) || input.peek_punct(';') || input.peek_punct('=');
}

// PreciseCapture := `use` `<` ((Lifetime | IDENT) (`,` (Lifetime | IDENT))* `,`?)? `>`
Result<Node> generics_precise_capture(ParseStream& input) {
  Node capture(NodeKind::PreciseCapture);
  input.take_into(capture, 2);
  while (!input.peek_punct('>')) {
    if (input.peek_lifetime()) {
      input.take_into(capture, 2);
    } else if (input.peek_any_ident() && !input.peek_ident("_")) {
      capture.push(input.take());
    } else {
      return input.error("expected lifetime or identifier");
    }
    if (!eat_punct(input, ',', capture) && !input.peek_punct('>')) return input.error("expected one of: `,`, `>`");
  }
  capture.push(input.take());
  return capture;
}

// A `for<...>` binder appended to `into`, unless it has one already.
Result<Ok> generics_binder_once(ParseStream& input, Node& into) {
  if (!input.peek_ident("for") || !input.peek_punct('<', 1) || into.child(NodeKind::BoundLifetimes) != nullptr) {
    return Ok{};
  }
  PINFUT_TRY(Node binder, parse_bound_lifetimes(input));
  into.push(std::move(binder));
  return Ok{};
}

}  // namespace

namespace type_internal {

// TraitBound := BoundLifetimes? Modifier* BoundLifetimes? Path
// Modifier := `?` | `~` `const` | `const` | `async`
// The modifiers are unstable apart from `?`; they stay plain tokens.
Result<Ok> parse_trait_bound_into(ParseStream& input, Node& into) {
  PINFUT_CHECK(generics_binder_once(input, into));
  for (;;) {
    if (input.peek_punct('?') || input.peek_ident("const") || input.peek_ident("async")) {
      into.push(input.take());
    } else if (input.peek_punct('~') && input.peek_ident("const", 1)) {
      input.take_into(into, 2);
    } else {
      break;
    }
  }
  PINFUT_CHECK(generics_binder_once(input, into));
  if (!peek_path_start(input) || input.peek_punct('<')) return input.error("expected trait or lifetime");
  PINFUT_TRY(Node path, parse_path(input, PathStyle::Type));
  into.push(std::move(path));
  return Ok{};
}

bool peek_bound_start(const ParseStream& input) {
  if (input.peek_lifetime() || input.peek_punct('?') || input.peek_op("::")) return true;
  if (input.peek_group(Delimiter::Parenthesis) || input.peek_group(Delimiter::None)) return true;
  if (input.peek_punct('~')) return input.peek_ident("const", 1);
  if (input.peek_ident("for") || input.peek_ident("use")) return input.peek_punct('<', 1);
  return input.peek_ident("const") || input.peek_ident("async") || is_path_segment_ident(input.peek());
}

Result<Ok> parse_more_bounds(ParseStream& input, Node& bounds) {
  while (input.peek_punct('+')) {
    bounds.push(input.take());
    if (!peek_bound_start(input)) break;
    PINFUT_TRY(Node bound, parse_bound(input));
    bounds.push(std::move(bound));
  }
  return Ok{};
}

}  // namespace type_internal

// Generics := (`<` (GenericParam (`,` GenericParam)* `,`?)? `>`)?
Result<Node> parse_generics(ParseStream& input) {
  Node generics(NodeKind::Generics);
  if (!input.peek_punct('<')) return generics;
  PINFUT_CHECK(generics_param_list(input, generics));
  return generics;
}

// GenericParam := OuterAttribute* (LifetimeParam | ConstParam | TypeParam)
// LifetimeParam := Lifetime (`:` LifetimeBounds?)?
Result<Node> parse_generic_param(ParseStream& input) {
  Node param(NodeKind::TypeParam);
  PINFUT_CHECK(parse_outer_attributes(input, param));
  if (input.peek_lifetime()) {
    param.kind = NodeKind::LifetimeParam;
    PINFUT_TRY(Node lifetime, parse_lifetime(input));
    param.push(std::move(lifetime));
    if (!eat_punct(input, ':', param) || !input.peek_lifetime()) return param;
    PINFUT_TRY(Node bounds, generics_lifetime_bounds(input));
    param.push(std::move(bounds));
    return param;
  }
  if (input.peek_ident("const")) {
    param.kind = NodeKind::ConstParam;
    PINFUT_CHECK(generics_const_param(input, param));
    return param;
  }
  PINFUT_CHECK(generics_type_param(input, param));
  return param;
}

// WhereClause := (`where` (WherePredicate (`,` WherePredicate)* `,`?)?)?
Result<Node> parse_where_clause(ParseStream& input) {
  Node clause(NodeKind::WhereClause);
  if (!eat_keyword(input, "where", clause)) return clause;
  while (!generics_where_ends(input)) {
    PINFUT_TRY(Node predicate, generics_where_predicate(input));
    clause.push(std::move(predicate));
    if (!eat_punct(input, ',', clause)) break;
  }
  return clause;
}

// BoundLifetimes := `for` `<` (GenericParam (`,` GenericParam)* `,`?)? `>`
Result<Node> parse_bound_lifetimes(ParseStream& input) {
  Node binder(NodeKind::BoundLifetimes);
  PINFUT_CHECK(expect_keyword(input, "for", binder));
  PINFUT_CHECK(generics_param_list(input, binder));
  return binder;
}

// Bounds := Bound (`+` Bound)* `+`?     (a single Bound without `allow_plus`)
Result<Node> parse_bounds(ParseStream& input, bool allow_plus) {
  Node bounds(NodeKind::Bounds);
  PINFUT_TRY(Node first, parse_bound(input));
  bounds.push(std::move(first));
  if (allow_plus) PINFUT_CHECK(type_internal::parse_more_bounds(input, bounds));
  return bounds;
}

// Bound := Lifetime | PreciseCapture | TraitBound | `(` TraitBound `)`
//        | «...»   (an invisible group from a macro fragment, kept raw)
Result<Node> parse_bound(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_lifetime()) return parse_lifetime(input);
  if (input.peek_ident("use") && input.peek_punct('<', 1)) return generics_precise_capture(input);
  if (input.peek_group(Delimiter::None)) return input.take();
  if (input.peek_group(Delimiter::Parenthesis)) {
    const TokenTree& group = input.advance();
    Node bound = Node::group(NodeKind::TraitBound, Delimiter::Parenthesis, group.span);
    ParseStream content = input.enter_group(group);
    PINFUT_CHECK(type_internal::parse_trait_bound_into(content, bound));
    if (!content.is_empty()) return content.error("unexpected token");
    return bound;
  }
  Node bound(NodeKind::TraitBound);
  PINFUT_CHECK(type_internal::parse_trait_bound_into(input, bound));
  return bound;
}

}  // namespace pinfut
