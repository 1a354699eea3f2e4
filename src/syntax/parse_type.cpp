// Types.
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// A trait object without `dyn` (older editions): `Box<Trait + Send>`. Wraps
// `first` as the first bound and reads the rest.
Result<Node> type_bare_trait_object(ParseStream& input, Node first) {
  Node bounds(NodeKind::Bounds);
  bounds.push(std::move(first));
  PINFUT_CHECK(type_internal::parse_more_bounds(input, bounds));
  Node object(NodeKind::TypeTraitObject);
  object.push(std::move(bounds));
  return object;
}

// TypeParen := `(` Type `)`
// TypeTuple := `(` (Type `,` (Type (`,` Type)* `,`?)?)? `)`
// `(Trait) + Send` is a bare trait object with a parenthesised first bound.
Result<Node> type_paren_or_tuple(ParseStream& input, bool allow_plus) {
  const TokenTree& group = input.advance();
  ParseStream content = input.enter_group(group);
  Node tuple = Node::group(NodeKind::TypeTuple, Delimiter::Parenthesis, group.span);
  if (content.is_empty()) return tuple;
  PINFUT_TRY(Node first, parse_type(content));
  if (content.is_empty()) {
    if (allow_plus && input.peek_punct('+') && first.is(NodeKind::TypePath) && first.children.size() == 1) {
      Node bound = Node::group(NodeKind::TraitBound, Delimiter::Parenthesis, group.span);
      bound.push(std::move(first.children[0]));
      return type_bare_trait_object(input, std::move(bound));
    }
    Node paren = Node::group(NodeKind::TypeParen, Delimiter::Parenthesis, group.span);
    paren.push(std::move(first));
    return paren;
  }
  tuple.push(std::move(first));
  while (!content.is_empty()) {
    PINFUT_CHECK(expect_punct(content, ',', tuple));
    if (content.is_empty()) break;
    PINFUT_TRY(Node element, parse_type(content));
    tuple.push(std::move(element));
  }
  return tuple;
}

// TypeSlice := `[` Type `]`      TypeArray := `[` Type `;` Expr `]`
Result<Node> type_slice_or_array(ParseStream& input) {
  const TokenTree& group = input.advance();
  ParseStream content = input.enter_group(group);
  PINFUT_TRY(Node element, parse_type(content));
  if (content.is_empty()) {
    Node slice = Node::group(NodeKind::TypeSlice, Delimiter::Bracket, group.span);
    slice.push(std::move(element));
    return slice;
  }
  Node array = Node::group(NodeKind::TypeArray, Delimiter::Bracket, group.span);
  array.push(std::move(element));
  PINFUT_CHECK(expect_punct(content, ';', array));
  PINFUT_TRY(Node length, parse_expr(content));
  array.push(std::move(length));
  if (!content.is_empty()) return content.error("unexpected token");
  return array;
}

// TypeGroup := «Type»   (an invisible group, as around a `$t:ty` fragment)
Result<Node> type_invisible_group(ParseStream& input) {
  const TokenTree& group = input.advance();
  ParseStream content = input.enter_group(group);
  Node wrapper = Node::group(NodeKind::TypeGroup, Delimiter::None, group.span);
  PINFUT_TRY(Node inner, parse_type(content));
  wrapper.push(std::move(inner));
  if (!content.is_empty()) return content.error("unexpected token");
  return wrapper;
}

// TypeReference := `&` Lifetime? `mut`? Type
// `&&T` arrives as two `&` tokens and so reads as two nested references.
Result<Node> type_reference(ParseStream& input) {
  Node reference(NodeKind::TypeReference);
  reference.push(input.take());
  if (input.peek_lifetime()) {
    PINFUT_TRY(Node lifetime, parse_lifetime(input));
    reference.push(std::move(lifetime));
  }
  eat_keyword(input, "mut", reference);
  PINFUT_TRY(Node element, parse_type(input, false));
  reference.push(std::move(element));
  return reference;
}

// TypePtr := `*` (`const` | `mut`) Type
Result<Node> type_ptr(ParseStream& input) {
  Node ptr(NodeKind::TypePtr);
  ptr.push(input.take());
  Lookahead lookahead(input);
  if (!lookahead.peek_ident("const") && !lookahead.peek_ident("mut")) return lookahead.error();
  ptr.push(input.take());
  PINFUT_TRY(Node element, parse_type(input, false));
  ptr.push(std::move(element));
  return ptr;
}

// BareFnArg := OuterAttribute* ((IDENT | `_`) `:`)? (Type | `...`)
Result<Node> type_bare_fn_arg(ParseStream& input) {
  Node arg(NodeKind::BareFnArg);
  PINFUT_CHECK(parse_outer_attributes(input, arg));
  if (input.peek_any_ident() && input.peek_punct(':', 1) && !input.peek_op("::", 1)) input.take_into(arg, 2);
  if (eat_op(input, "...", arg)) return arg;
  PINFUT_TRY(Node ty, parse_type(input));
  arg.push(std::move(ty));
  return arg;
}

// BareFnArgs := `(` (BareFnArg (`,` BareFnArg)* `,`?)? `)`
Result<Node> type_bare_fn_args(ParseStream& input) {
  if (!input.peek_group(Delimiter::Parenthesis)) return input.error("expected `(`");
  const TokenTree& group = input.advance();
  ParseStream content = input.enter_group(group);
  Node args = Node::group(NodeKind::BareFnArgs, Delimiter::Parenthesis, group.span);
  while (!content.is_empty()) {
    PINFUT_TRY(Node arg, type_bare_fn_arg(content));
    args.push(std::move(arg));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', args));
  }
  return args;
}

// TypeBareFn := BoundLifetimes? `unsafe`? Abi? `fn` BareFnArgs ReturnType
// Abi := `extern` STRING?
// The return type takes no `+`: `fn() -> u8 + Send` is no type.
Result<Ok> type_bare_fn_into(ParseStream& input, Node& bare_fn) {
  eat_keyword(input, "unsafe", bare_fn);
  if (input.peek_ident("extern")) {
    Node abi(NodeKind::Abi);
    abi.push(input.take());
    if (input.peek_literal()) abi.push(input.take());
    bare_fn.push(std::move(abi));
  }
  PINFUT_CHECK(expect_keyword(input, "fn", bare_fn));
  PINFUT_TRY(Node args, type_bare_fn_args(input));
  bare_fn.push(std::move(args));
  PINFUT_TRY(Node ret, parse_return_type(input, false));
  bare_fn.push(std::move(ret));
  return Ok{};
}

// `for<'a>` begins either a function pointer, `for<'a> fn(&'a u8)`, or a
// bare trait object, `for<'a> Fn(&'a u8)`.
Result<Node> type_higher_ranked(ParseStream& input, bool allow_plus) {
  PINFUT_TRY(Node binder, parse_bound_lifetimes(input));
  if (input.peek_ident("fn") || input.peek_ident("unsafe") || input.peek_ident("extern")) {
    Node bare_fn(NodeKind::TypeBareFn);
    bare_fn.push(std::move(binder));
    PINFUT_CHECK(type_bare_fn_into(input, bare_fn));
    return bare_fn;
  }
  Node bound(NodeKind::TraitBound);
  bound.push(std::move(binder));
  PINFUT_CHECK(type_internal::parse_trait_bound_into(input, bound));
  if (!allow_plus) {
    Node bounds(NodeKind::Bounds);
    bounds.push(std::move(bound));
    Node object(NodeKind::TypeTraitObject);
    object.push(std::move(bounds));
    return object;
  }
  return type_bare_trait_object(input, std::move(bound));
}

// TypeImplTrait := `impl` Bounds      TypeTraitObject := `dyn` Bounds
Result<Node> type_with_bounds(ParseStream& input, NodeKind kind, bool allow_plus) {
  Node ty(kind);
  ty.push(input.take());
  PINFUT_TRY(Node bounds, parse_bounds(input, allow_plus));
  ty.push(std::move(bounds));
  return ty;
}

// TypePath := QSelf? Path      TypeMacro := Path `!` DelimGroup
// A path followed by `+` (where allowed) is a bare trait object.
Result<Node> type_path(ParseStream& input, bool allow_plus) {
  Node ty(NodeKind::TypePath);
  PINFUT_CHECK(parse_qpath(input, PathStyle::Type, ty));
  if (ty.children.size() != 1) return ty;
  // `x as u8 != y`: a `!` joint to `=` is the comparison after a cast.
  if (input.peek_punct('!') && !input.peek_op("!=")) {
    PINFUT_TRY(Node mac, parse_macro_after_path(input, std::move(ty.children[0])));
    Node type_macro(NodeKind::TypeMacro);
    type_macro.push(std::move(mac));
    return type_macro;
  }
  if (allow_plus && input.peek_punct('+')) {
    Node bound(NodeKind::TraitBound);
    bound.push(std::move(ty.children[0]));
    return type_bare_trait_object(input, std::move(bound));
  }
  return ty;
}

// A single-token type: TypeNever `!` or TypeInfer `_`.
Node type_single(ParseStream& input, NodeKind kind) {
  Node ty(kind);
  ty.push(input.take());
  return ty;
}

Result<Node> type_starting_with_punct(ParseStream& input, bool allow_plus) {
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

Result<Node> type_starting_with_ident(ParseStream& input, bool allow_plus) {
  if (input.peek_ident("_")) return type_single(input, NodeKind::TypeInfer);
  if (input.peek_ident("impl")) return type_with_bounds(input, NodeKind::TypeImplTrait, allow_plus);
  // `dyn` is a keyword from the 2018 edition on, so `dyn ::core::any::Any`
  // is a trait object (and `dyn` could start no path anyway).
  if (input.peek_ident("dyn")) {
    return type_with_bounds(input, NodeKind::TypeTraitObject, allow_plus);
  }
  if (input.peek_ident("for") && input.peek_punct('<', 1)) return type_higher_ranked(input, allow_plus);
  if (input.peek_ident("fn") || input.peek_ident("unsafe") || input.peek_ident("extern")) {
    Node bare_fn(NodeKind::TypeBareFn);
    PINFUT_CHECK(type_bare_fn_into(input, bare_fn));
    return bare_fn;
  }
  if (type_internal::is_path_segment_ident(input.peek())) return type_path(input, allow_plus);
  return input.error("expected type");
}

}  // namespace

// Type := TypeParen | TypeTuple | TypeSlice | TypeArray | TypeGroup
//       | TypeReference | TypePtr | TypeNever | TypeInfer | TypeImplTrait
//       | TypeTraitObject | TypeBareFn | TypePath | TypeMacro
Result<Node> parse_type(ParseStream& input, bool allow_plus) {
  PINFUT_NEST(input);
  const TokenTree* t = input.peek();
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
Result<Node> parse_return_type(ParseStream& input, bool allow_plus) {
  Node ret(NodeKind::ReturnType);
  if (!eat_op(input, "->", ret)) return ret;
  PINFUT_TRY(Node ty, parse_type(input, allow_plus));
  ret.push(std::move(ty));
  return ret;
}

}  // namespace pinfut
