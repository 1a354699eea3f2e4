// Generic parameters, `for<...>` binders, where clauses and bounds.
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// `<` (GenericParam (`,` GenericParam)* `,`?)? `>`, appended to what the
// caller builds; shared by Generics and BoundLifetimes.
bool generics_param_list(ParseStream& input) {
  if (!expect_punct(input, '<')) return false;
  // Testing for `>` before each parameter covers both `<>` and a trailing comma: in `<V,>` the
  // comma is eaten, then the loop stops at `>`.
  while (!input.is_empty() && !input.peek_punct('>')) {
    if (!parse_generic_param(input)) return false;
    if (!eat_punct(input, ',')) break;
  }
  // A wrong token and the end of the input both land here, so `<T U>` and `<T` list the same two
  // choices, `,` and `>`.
  if (!input.peek_punct('>')) {
    Lookahead lookahead(input);
    lookahead.peek_punct(',');
    lookahead.peek_punct('>');
    return lookahead.error(input);
  }
  // Takes a single `>`: in `<T: Into<u8>>` the type arguments have used the first one and this
  // list closes with the second.
  input.take();
  return true;
}

// LifetimeBounds := Lifetime (`+` Lifetime)* `+`?
bool generics_lifetime_bounds(ParseStream& input) {
  ParseStream::Marker bounds = input.start();
  for (;;) {
    if (!parse_lifetime(input)) return false;
    // The `+` is eaten before the next token is looked at, so a trailing one, as in `'a + 'c +`,
    // stays inside the Bounds node.
    if (!eat_punct(input, '+') || !input.peek_lifetime()) break;
  }
  input.finish(bounds, NodeKind::Bounds);
  return true;
}

// `:` Bounds?   appended when a `:` follows.
bool generics_colon_bounds(ParseStream& input) {
  // A lone `:` test would also match the first half of `::`. Without a colon this succeeds and
  // consumes nothing, so a caller that requires one has to check for it itself.
  if (!input.peek_punct(':') || input.peek_op(Operator::PathSep)) return true;
  input.take();
  // `U:` is valid and gets no Bounds node. In `<T: 1>` this also returns true, and the parameter
  // list then reports the `1`.
  if (!type_internal::peek_bound_start(input)) return true;
  return parse_bounds(input, true);
}

// ConstDefault := ConstArg | Path    (`N` names another const parameter)
bool generics_const_default(ParseStream& input) {
  if (type_internal::peek_const_arg(input)) return type_internal::parse_const_arg(input);
  // A name such as `N` is read as a path and wrapped here in an ExprPath, so that the default is
  // an expression node and not a bare Path.
  ParseStream::Marker expr = input.start();
  if (!parse_path(input, PathStyle::Expression)) return false;
  input.finish(expr, NodeKind::ExprPath);
  return true;
}

// LifetimeParam := Lifetime (`:` LifetimeBounds?)?
bool generics_lifetime_param(ParseStream& input) {
  if (!parse_lifetime(input)) return false;
  // The colon may stand alone, as in `'d:`. Only lifetimes can follow it: for `<'a: Send>` this
  // returns true with `Send` unread, and the parameter list rejects it.
  if (!eat_punct(input, ':') || !input.peek_lifetime()) return true;
  return generics_lifetime_bounds(input);
}

// TypeParam := IDENT (`:` Bounds?)? (`=` Type)?
bool generics_type_param(ParseStream& input) {
  if (!expect_ident(input)) return false;
  if (!generics_colon_bounds(input)) return false;
  if (!eat_punct(input, '=')) return true;
  return parse_type(input);
}

// ConstParam := `const` IDENT `:` Type (`=` ConstDefault)?
bool generics_const_param(ParseStream& input) {
  // Taken unchecked, because parse_generic_param comes here only after seeing `const`.
  input.take();
  if (!expect_ident(input)) return false;
  if (!expect_punct(input, ':')) return false;
  if (!parse_type(input)) return false;
  if (!eat_punct(input, '=')) return true;
  return generics_const_default(input);
}

// WherePredicate := Lifetime `:` LifetimeBounds?
//                 | BoundLifetimes? Type `:` Bounds?
bool generics_where_predicate(ParseStream& input) {
  // Opened ahead of the binder, so that the BoundLifetimes of `for<'a> &'a T: Send` becomes a
  // child of the predicate, next to the type.
  ParseStream::Marker predicate = input.start();
  if (input.peek_lifetime()) {
    if (!parse_lifetime(input)) return false;
    if (!expect_punct(input, ':')) return false;
    if (input.peek_lifetime() && !generics_lifetime_bounds(input)) return false;
    input.finish(predicate, NodeKind::PredicateLifetime);
    return true;
  }
  // The binder has to be read before the type, or parse_type would be handed the `for` and the
  // lifetimes would not belong to the whole predicate.
  if (input.peek_keyword(Keyword::For) && input.peek_punct('<', 1) && !parse_bound_lifetimes(input)) return false;
  if (!parse_type(input)) return false;
  // generics_colon_bounds accepts a missing colon, so without this check `where T` would pass as a
  // predicate.
  if (!input.peek_punct(':') || input.peek_op(Operator::PathSep)) return input.error("expected `:`");
  if (!generics_colon_bounds(input)) return false;
  input.finish(predicate, NodeKind::PredicateType);
  return true;
}

// A where clause runs up to the body, the `;` of a declaration or the `=`
// of a type alias.
bool generics_where_ends(const ParseStream& input) {
  return input.is_empty() || peek_block(input) || input.peek_punct(';') || input.peek_punct('=');
}

// PreciseCapture := `use` `<` ((Lifetime | IDENT) (`,` (Lifetime | IDENT))* `,`?)? `>`
bool generics_precise_capture(ParseStream& input) {
  ParseStream::Marker capture = input.start();
  // The `use` and the `<`, both already seen by parse_bound.
  input.take(2);
  // The loop needs no test for the end of the input: each pass consumes a token or returns an
  // error, and at the end no peek matches.
  while (!input.peek_punct('>')) {
    if (input.peek_lifetime()) {
      // A lifetime is two tokens, the quote and the name. They stay plain children here, with no
      // Lifetime node around them.
      input.take(2);
    } else if (input.peek_ident() && !input.peek_keyword(Keyword::Underscore)) {
      input.take();
    } else {
      return input.error("expected lifetime or identifier");
    }
    if (!eat_punct(input, ',') && !input.peek_punct('>')) return input.error("expected one of: `,`, `>`");
  }
  input.take();
  input.finish(capture, NodeKind::PreciseCapture);
  return true;
}

// A `for<...>` binder appended to the bound built at `bound`, unless it has
// one already.
bool generics_binder_once(ParseStream& input, ParseStream::Marker bound) {
  if (!input.peek_keyword(Keyword::For) || !input.peek_punct('<', 1)) return true;
  // The binder may stand before or after the modifiers, so what the bound has built so far is
  // searched for one. A second binder is left unread, and the path check in parse_trait_bound_into
  // then fails on its `for`.
  for (size_t i = 0; i < input.built_since(bound); ++i) {
    if (input.tree().is(input.built(bound, i), NodeKind::BoundLifetimes)) return true;
  }
  return parse_bound_lifetimes(input);
}

}  // namespace

namespace type_internal {

// TraitBound := BoundLifetimes? Modifier* BoundLifetimes? Path
// Modifier := `?` | `~` `const` | `const` | `async`
// The modifiers are unstable apart from `?`; they stay plain tokens.
bool parse_trait_bound_into(ParseStream& input, ParseStream::Marker bound) {
  // The caller opens `bound` and finishes the node, which lets a plain bound and a parenthesized
  // one share this code.
  if (!generics_binder_once(input, bound)) return false;
  for (;;) {
    if (input.peek_punct('?') || input.peek_keyword(Keyword::Const) || input.peek_keyword(Keyword::Async)) {
      input.take();
    } else if (input.peek_punct('~') && input.peek_keyword(Keyword::Const, 1)) {
      input.take(2);
    } else {
      break;
    }
  }
  if (!generics_binder_once(input, bound)) return false;
  // `<` is refused separately because a qualified path such as `<T as Tr>::X` may be a type but
  // not a trait bound.
  if (!peek_path_start(input) || input.peek_punct('<')) return input.error("expected trait or lifetime");
  return parse_path(input, PathStyle::Type);
}

// Tells, without consuming, whether a bound follows a `:` or `+`; false means the list ends there.
// It has to stay in step with parse_bound: a form known only there would be taken for the end of
// the list.
bool peek_bound_start(const ParseStream& input) {
  if (input.peek_lifetime() || input.peek_punct('?') || input.peek_op(Operator::PathSep)) return true;
  if (input.peek_group(Delimiter::Parenthesis) || input.peek_group(Delimiter::None)) return true;
  if (input.peek_punct('~')) return input.peek_keyword(Keyword::Const, 1);
  if (input.peek_keyword(Keyword::For) || input.peek_keyword(Keyword::Use)) return input.peek_punct('<', 1);
  return input.peek_keyword(Keyword::Const) || input.peek_keyword(Keyword::Async) ||
         is_path_segment_ident(input.peek());
}

// Continues a list whose first bound the caller has read, adding to the caller's open node. For
// `'a + Send +` it reads `+ Send`, then eats the last `+` and stops, as no bound follows.
bool parse_more_bounds(ParseStream& input) {
  while (input.peek_punct('+')) {
    input.take();
    if (!peek_bound_start(input)) break;
    if (!parse_bound(input)) return false;
  }
  return true;
}

}  // namespace type_internal

// Generics := (`<` (GenericParam (`,` GenericParam)* `,`?)? `>`)?
bool parse_generics(ParseStream& input) {
  // The node is made even without a `<`, so callers find a Generics child, possibly empty, in a
  // fixed place.
  ParseStream::Marker generics = input.start();
  if (input.peek_punct('<') && !generics_param_list(input)) return false;
  input.finish(generics, NodeKind::Generics);
  return true;
}

// GenericParam := OuterAttribute* (LifetimeParam | ConstParam | TypeParam)
bool parse_generic_param(ParseStream& input) {
  // Opened before the attributes, which makes them children of the parameter they precede.
  ParseStream::Marker param = input.start();
  if (!parse_outer_attributes(input)) return false;
  NodeKind kind = NodeKind::TypeParam;
  bool ok = false;
  if (input.peek_lifetime()) {
    kind = NodeKind::LifetimeParam;
    ok = generics_lifetime_param(input);
  } else if (input.peek_keyword(Keyword::Const)) {
    kind = NodeKind::ConstParam;
    ok = generics_const_param(input);
  } else {
    // The fallback for whatever is neither a lifetime nor `const`, which is why `<1>` reports a
    // missing identifier.
    ok = generics_type_param(input);
  }
  if (!ok) return false;
  input.finish(param, kind);
  return true;
}

// WhereClause := (`where` (WherePredicate (`,` WherePredicate)* `,`?)?)?
bool parse_where_clause(ParseStream& input) {
  ParseStream::Marker clause = input.start();
  if (eat_keyword(input, Keyword::Where)) {
    // Tested before each predicate, so a bare `where` is accepted, and in `where T: A, ;` the
    // clause keeps the comma and leaves the `;` to the caller.
    while (!generics_where_ends(input)) {
      if (!generics_where_predicate(input)) return false;
      if (!eat_punct(input, ',')) break;
    }
  }
  // Finished with or without a `where`. A type alias calls this on both sides of its `=` and so
  // gets two nodes, either of which may be empty.
  input.finish(clause, NodeKind::WhereClause);
  return true;
}

// BoundLifetimes := `for` `<` (GenericParam (`,` GenericParam)* `,`?)? `>`
bool parse_bound_lifetimes(ParseStream& input) {
  ParseStream::Marker binder = input.start();
  if (!expect_keyword(input, Keyword::For)) return false;
  if (!generics_param_list(input)) return false;
  input.finish(binder, NodeKind::BoundLifetimes);
  return true;
}

// Bounds := Bound (`+` Bound)* `+`?     (a single Bound without `allow_plus`)
bool parse_bounds(ParseStream& input, bool allow_plus) {
  ParseStream::Marker bounds = input.start();
  if (!parse_bound(input)) return false;
  // Without `allow_plus` a following `+` is left unread for the caller.
  if (allow_plus && !type_internal::parse_more_bounds(input)) return false;
  input.finish(bounds, NodeKind::Bounds);
  return true;
}

// Bound := Lifetime | PreciseCapture | TraitBound | `(` TraitBound `)`
//        | «...»   (an invisible group from a macro fragment, kept raw)
bool parse_bound(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_lifetime()) return parse_lifetime(input);
  if (input.peek_keyword(Keyword::Use) && input.peek_punct('<', 1)) return generics_precise_capture(input);
  if (input.peek_group(Delimiter::None)) {
    // A group is one token, so this passes over its whole content and builds no TraitBound.
    input.take();
    return true;
  }
  if (input.peek_group(Delimiter::Parenthesis)) {
    ParseStream::Group content = input.enter_group();
    // The marker inside the group is passed on, so the search for an earlier binder covers only
    // this bound.
    if (!type_internal::parse_trait_bound_into(input, content.marker)) return false;
    // Parentheses hold one bound: `(A + B)` stops after `A` and reports the `+`.
    if (!input.is_empty()) return input.error("unexpected token");
    input.finish_group(content, NodeKind::TraitBound);
    return true;
  }
  ParseStream::Marker bound = input.start();
  if (!type_internal::parse_trait_bound_into(input, bound)) return false;
  input.finish(bound, NodeKind::TraitBound);
  return true;
}

}  // namespace pinfut
