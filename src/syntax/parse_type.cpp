// Types.
#include "syntax/parse_list.h"
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// A trait object without `dyn` (older editions): `Box<Trait + Send>`. The
// first bound is built at `object`; reads the rest (with `allow_plus`) and
// wraps them.
bool type_bare_trait_object(ParseStream& input, ParseStream::Marker object, bool allow_plus) {
  if (allow_plus && !type_internal::parse_more_bounds(input)) return false;
  input.finish(object, NodeKind::Bounds);
  input.finish(object, NodeKind::TypeTraitObject);
  return true;
}

// A TypePath without a QSelf: what may also be read as a trait bound.
bool type_is_plain_path(const Tree& tree, Element type) {
  return tree.is(type, NodeKind::TypePath) && tree.child_count(type.node()) == 1;
}

// After the one type of `( Type )`, with the cursor inside the group.
// `(Trait) + Send` is a bare trait object with a parenthesised first bound,
// which shows only after the group: the cursor leaves it first, and
// `finish_group` (whose own leaving is then a no-op) builds the node.
bool type_paren(ParseStream& input, const ParseStream::Group& group, bool allow_plus) {
  input.leave_group(group);
  if (!allow_plus || !input.peek_punct('+') || !type_is_plain_path(input.tree(), input.last_built())) {
    input.finish_group(group, NodeKind::TypeParen);
    return true;
  }
  input.unwrap_last();
  input.finish_group(group, NodeKind::TraitBound);
  return type_bare_trait_object(input, group.marker, true);
}

// TypeParen := `(` Type `)`
// TypeTuple := `(` (Type `,` (Type (`,` Type)* `,`?)?)? `)`
bool type_paren_or_tuple(ParseStream& input, bool allow_plus) {
  ParseStream::Group group = input.enter_group();
  if (!input.is_empty()) {
    if (!parse_type(input)) return false;
    if (input.is_empty()) return type_paren(input, group, allow_plus);
  }
  while (!input.is_empty()) {
    if (!expect_punct(input, ',')) return false;
    if (input.is_empty()) break;
    if (!parse_type(input)) return false;
  }
  input.finish_group(group, NodeKind::TypeTuple);
  return true;
}

// TypeSlice := `[` Type `]`      TypeArray := `[` Type `;` Expr `]`
bool type_slice_or_array(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  if (!parse_type(input)) return false;
  if (input.is_empty()) {
    input.finish_group(group, NodeKind::TypeSlice);
    return true;
  }
  if (!expect_punct(input, ';')) return false;
  if (!parse_expr(input)) return false;
  if (!input.is_empty()) return input.error("unexpected token");
  input.finish_group(group, NodeKind::TypeArray);
  return true;
}

// TypeGroup := «Type»   (an invisible group, as around a `$t:ty` fragment)
bool type_invisible_group(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  if (!parse_type(input)) return false;
  if (!input.is_empty()) return input.error("unexpected token");
  input.finish_group(group, NodeKind::TypeGroup);
  return true;
}

// TypeReference := `&` Lifetime? `mut`? Type
// `&&T` arrives as two `&` tokens and so reads as two nested references.
bool type_reference(ParseStream& input) {
  ParseStream::Marker reference = input.start();
  input.take();
  if (input.peek_lifetime() && !parse_lifetime(input)) return false;
  eat_keyword(input, Keyword::Mut);
  if (!parse_type(input, false)) return false;
  input.finish(reference, NodeKind::TypeReference);
  return true;
}

// TypePtr := `*` (`const` | `mut`) Type
bool type_ptr(ParseStream& input) {
  ParseStream::Marker ptr = input.start();
  input.take();
  Lookahead lookahead(input);
  if (!lookahead.peek_keyword(Keyword::Const) && !lookahead.peek_keyword(Keyword::Mut)) {
    return lookahead.error(input);
  }
  input.take();
  if (!parse_type(input, false)) return false;
  input.finish(ptr, NodeKind::TypePtr);
  return true;
}

// BareFnArg := OuterAttribute* ((IDENT | `_`) `:`)? (Type | `...`)
bool type_bare_fn_arg(ParseStream& input) {
  ParseStream::Marker arg = input.start();
  if (!parse_outer_attributes(input)) return false;
  if (input.peek_ident() && input.peek_punct(':', 1) && !input.peek_op(Operator::PathSep, 1)) input.take(2);
  if (!eat_op(input, Operator::DotDotDot) && !parse_type(input)) return false;
  input.finish(arg, NodeKind::BareFnArg);
  return true;
}

// BareFnArgs := `(` (BareFnArg (`,` BareFnArg)* `,`?)? `)`
bool type_bare_fn_args(ParseStream& input) {
  if (!input.peek_group(Delimiter::Parenthesis)) return input.error("expected `(`");
  return parse_comma_group(input, NodeKind::BareFnArgs, type_bare_fn_arg);
}

// TypeBareFn := BoundLifetimes? `unsafe`? Abi? `fn` BareFnArgs ReturnType
// Abi := `extern` STRING?
// The binder, when there is one, is built at `bare_fn`. The return type
// takes no `+`: `fn() -> u8 + Send` is no type.
bool type_bare_fn(ParseStream& input, ParseStream::Marker bare_fn) {
  eat_keyword(input, Keyword::Unsafe);
  if (input.peek_keyword(Keyword::Extern)) {
    ParseStream::Marker abi = input.start();
    input.take();
    if (input.peek_literal()) input.take();
    input.finish(abi, NodeKind::Abi);
  }
  if (!expect_keyword(input, Keyword::Fn)) return false;
  if (!type_bare_fn_args(input)) return false;
  if (!parse_return_type(input, false)) return false;
  input.finish(bare_fn, NodeKind::TypeBareFn);
  return true;
}

bool type_peek_bare_fn(const ParseStream& input) {
  return input.peek_keyword(Keyword::Fn) || input.peek_keyword(Keyword::Unsafe) ||
         input.peek_keyword(Keyword::Extern);
}

// `for<'a>` begins either a function pointer, `for<'a> fn(&'a u8)`, or a
// bare trait object, `for<'a> Fn(&'a u8)`.
bool type_higher_ranked(ParseStream& input, bool allow_plus) {
  ParseStream::Marker ty = input.start();
  if (!parse_bound_lifetimes(input)) return false;
  if (type_peek_bare_fn(input)) return type_bare_fn(input, ty);
  if (!type_internal::parse_trait_bound_into(input, ty)) return false;
  input.finish(ty, NodeKind::TraitBound);
  return type_bare_trait_object(input, ty, allow_plus);
}

// TypeImplTrait := `impl` Bounds      TypeTraitObject := `dyn` Bounds
bool type_with_bounds(ParseStream& input, NodeKind kind, bool allow_plus) {
  ParseStream::Marker ty = input.start();
  input.take();
  if (!parse_bounds(input, allow_plus)) return false;
  input.finish(ty, kind);
  return true;
}

// TypePath := QSelf? Path      TypeMacro := Path `!` DelimGroup
// A path followed by `+` (where allowed) is a bare trait object.
bool type_path(ParseStream& input, bool allow_plus) {
  ParseStream::Marker ty = input.start();
  if (!parse_qpath(input, PathStyle::Type)) return false;
  if (input.built_since(ty) == 1) {
    // `x as u8 != y`: a `!` joint to `=` is the comparison after a cast.
    if (input.peek_punct('!') && !input.peek_op(Operator::Ne)) {
      if (!parse_macro_after_path(input, ty)) return false;
      input.finish(ty, NodeKind::TypeMacro);
      return true;
    }
    if (allow_plus && input.peek_punct('+')) {
      input.finish(ty, NodeKind::TraitBound);
      return type_bare_trait_object(input, ty, true);
    }
  }
  input.finish(ty, NodeKind::TypePath);
  return true;
}

// A single-token type: TypeNever `!` or TypeInfer `_`.
bool type_single(ParseStream& input, NodeKind kind) {
  ParseStream::Marker ty = input.start();
  input.take();
  input.finish(ty, kind);
  return true;
}

bool type_starting_with_punct(ParseStream& input, bool allow_plus) {
  switch (input.peek()->punct) {
    case '&':
      return type_reference(input);
    case '*':
      return type_ptr(input);
    case '!':
      return type_single(input, NodeKind::TypeNever);
    case '<':
    case ':':
      if (type_internal::peek_path_start(input)) return type_path(input, allow_plus);
      break;
    default:
      break;
  }
  return input.error("expected type");
}

bool type_starting_with_ident(ParseStream& input, bool allow_plus) {
  if (input.peek_keyword(Keyword::Underscore)) return type_single(input, NodeKind::TypeInfer);
  if (input.peek_keyword(Keyword::Impl)) return type_with_bounds(input, NodeKind::TypeImplTrait, allow_plus);
  // `dyn` is a keyword from the 2018 edition on, so `dyn ::core::any::Any`
  // is a trait object (and `dyn` could start no path anyway).
  if (input.peek_keyword(Keyword::Dyn)) return type_with_bounds(input, NodeKind::TypeTraitObject, allow_plus);
  if (input.peek_keyword(Keyword::For) && input.peek_punct('<', 1)) return type_higher_ranked(input, allow_plus);
  if (type_peek_bare_fn(input)) return type_bare_fn(input, input.start());
  if (type_internal::is_path_segment_ident(input.peek())) return type_path(input, allow_plus);
  return input.error("expected type");
}

}  // namespace

// Type := TypeParen | TypeTuple | TypeSlice | TypeArray | TypeGroup
//       | TypeReference | TypePtr | TypeNever | TypeInfer | TypeImplTrait
//       | TypeTraitObject | TypeBareFn | TypePath | TypeMacro
bool parse_type(ParseStream& input, bool allow_plus) {
  PINFUT_NEST(input);
  const Token* t = input.peek();
  if (t == nullptr) return input.error("expected type");
  switch (t->kind) {
    case TokenKind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return type_paren_or_tuple(input, allow_plus);
        case Delimiter::Bracket:
          return type_slice_or_array(input);
        case Delimiter::None:
          return type_invisible_group(input);
        case Delimiter::Brace:
          break;
      }
      break;
    case TokenKind::Punct:
      return type_starting_with_punct(input, allow_plus);
    case TokenKind::Ident:
      return type_starting_with_ident(input, allow_plus);
    case TokenKind::Literal:
      break;
  }
  return input.error("expected type");
}

// ReturnType := (`-` `>` Type)?
bool parse_return_type(ParseStream& input, bool allow_plus) {
  ParseStream::Marker ret = input.start();
  if (eat_op(input, Operator::Arrow) && !parse_type(input, allow_plus)) return false;
  input.finish(ret, NodeKind::ReturnType);
  return true;
}

}  // namespace pinfut
