// Paths, qualified paths and generic arguments.
#include "syntax/parse_list.h"
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// ParenthesizedArgs := `(` (Type (`,` Type)* `,`?)? `)`   then ReturnType
// The return type of `Fn(A) -> B` takes no `+`: `dyn Fn() -> u8 + Send`
// bounds the trait object, not the return type.
bool path_parenthesized_args(ParseStream& input) {
  auto type = [](ParseStream& s) { return parse_type(s); };
  return parse_comma_group(input, NodeKind::ParenthesizedArgs, type) && parse_return_type(input, false);
}

bool path_peek_turbofish(const ParseStream& input) {
  return input.peek_op(Operator::PathSep) && input.peek_punct('<', 2);
}

// PathSegment := IDENT (AngleBracketedArgs | ParenthesizedArgs ReturnType)?
// Type style opens arguments at `<`, `::<` or `(`; expression style only at
// `::<` (so that `a < b` stays a comparison); mod style never.
bool path_segment(ParseStream& input, PathStyle style) {
  if (!type_internal::is_path_segment_ident(input.peek())) return input.error("expected identifier");
  ParseStream::Marker segment = input.start();
  input.take();
  bool angle = false;
  switch (style) {
    case PathStyle::Type:
      if (input.peek_group(Delimiter::Parenthesis)) {
        if (!path_parenthesized_args(input)) return false;
        input.finish(segment, NodeKind::PathSegment);
        return true;
      }
      // `x as u32 <= y` compares: `<=` and `<<=` open no arguments, while
      // `<<` does (the second `<` starting a qualified path).
      angle = (input.peek_punct('<') && !input.peek_op(Operator::Le) && !input.peek_op(Operator::ShlEq)) ||
              path_peek_turbofish(input);
      break;
    case PathStyle::Expression:
      angle = path_peek_turbofish(input);
      break;
    case PathStyle::Mod:
      break;
  }
  if (angle && !parse_angle_bracketed_args(input)) return false;
  input.finish(segment, NodeKind::PathSegment);
  return true;
}

// `Item`, `Item<'a>` in an argument list, as a type path, may really be the
// name of an associated type binding or constraint. Returns its segment
// when the type has that shape.
NodeId path_binding_name(const Tree& tree, Element type) {
  if (!tree.is(type, NodeKind::TypePath) || tree.child_count(type.node()) != 1) return {};
  NodeId path = tree.child(type.node(), 0).node();
  if (!path.valid() || tree.child_count(path) != 1 || !tree.is(tree.child(path, 0), NodeKind::PathSegment)) {
    return {};
  }
  NodeId segment = tree.child(path, 0).node();
  size_t count = tree.child_count(segment);
  if (count == 1) return segment;
  Element args = tree.child(segment, 1);
  if (count == 2 && tree.is(args, NodeKind::AngleBracketedArgs) && tree.is_punct(tree.child(args.node(), 0), '<')) {
    return segment;
  }
  return {};
}

// Binding := IDENT AngleBracketedArgs? `=` (Type | ConstArg)
// Constraint := IDENT AngleBracketedArgs? `:` Bounds
// The name was read as a type first (see path_binding_name), which keeps
// `Vec<Vec<...>>` linear: nothing re-reads the arguments.
bool path_binding(ParseStream& input, ParseStream::Marker arg, NodeId name) {
  input.pop_built();
  for (Element e : input.tree().children(name)) input.push(e);
  if (input.peek_punct('=')) {
    input.take();
    if (type_internal::peek_const_arg(input)) {
      ParseStream::Marker value = input.start();
      if (!type_internal::parse_const_arg(input)) return false;
      if (input.tree().is(input.last_built(), NodeKind::Block)) input.finish(value, NodeKind::ExprBlock);
    } else if (!parse_type(input)) {
      return false;
    }
    input.finish(arg, NodeKind::GenericArgument);
    return true;
  }
  input.take();
  if (!parse_bounds(input, true)) return false;
  input.finish(arg, NodeKind::GenericArgument);
  return true;
}

// QSelf := `<` Type (`as` Path)? `>`
bool path_qself(ParseStream& input) {
  ParseStream::Marker qself = input.start();
  if (!expect_punct(input, '<')) return false;
  if (!parse_type(input)) return false;
  bool has_as = eat_keyword(input, Keyword::As);
  if (has_as && !parse_path(input, PathStyle::Type)) return false;
  if (!input.peek_punct('>')) {
    Lookahead lookahead(input);
    if (!has_as) lookahead.peek_keyword(Keyword::As);
    lookahead.peek_punct('>');
    return lookahead.error(input);
  }
  input.take();
  input.finish(qself, NodeKind::QSelf);
  return true;
}

}  // namespace

namespace type_internal {

bool is_path_segment_ident(const Token* token) {
  if (token == nullptr || !token->is_ident()) return false;
  Keyword k = token->keyword;
  if (k == Keyword::Underscore) return false;
  // `try` is reserved from the 2018 edition on, but only for `try` blocks;
  // 2015-edition crates name modules `try` (`try::f()`).
  return !is_reserved(k) || k == Keyword::Crate || k == Keyword::SelfValue || k == Keyword::Super ||
         k == Keyword::SelfType || k == Keyword::Try;
}

bool peek_path_start(const ParseStream& input) {
  return is_path_segment_ident(input.peek()) || input.peek_op(Operator::PathSep) || input.peek_punct('<');
}

bool peek_literal_expr(const ParseStream& input) {
  return input.peek_literal() || input.peek_keyword(Keyword::True) || input.peek_keyword(Keyword::False) ||
         (input.peek_punct('-') && input.peek_literal(1));
}

// Literal := LITERAL | `true` | `false`      NegatedLiteral := `-` LITERAL
bool parse_literal_expr(ParseStream& input) {
  if (input.peek_punct('-') && input.peek_literal(1)) {
    ParseStream::Marker unary = input.start();
    input.take();
    if (!parse_literal_expr(input)) return false;
    input.finish(unary, NodeKind::ExprUnary);
    return true;
  }
  if (!peek_literal_expr(input)) return input.error("expected literal");
  ParseStream::Marker literal = input.start();
  input.take();
  input.finish(literal, NodeKind::ExprLit);
  return true;
}

bool peek_const_arg(const ParseStream& input) {
  return peek_literal_expr(input) || input.peek_group(Delimiter::Brace);
}

bool parse_const_arg(ParseStream& input) {
  if (input.peek_group(Delimiter::Brace)) return parse_block(input);
  return parse_literal_expr(input);
}

}  // namespace type_internal

// Path := `::`? PathSegment (`::` PathSegment)*
bool parse_path(ParseStream& input, PathStyle style) {
  ParseStream::Marker path = input.start();
  eat_op(input, Operator::PathSep);
  for (;;) {
    if (!path_segment(input, style)) return false;
    if (!input.peek_op(Operator::PathSep)) break;
    input.take_op(Operator::PathSep);
  }
  input.finish(path, NodeKind::Path);
  return true;
}

// QPath := QSelf Path | Path    (after a QSelf the path starts with `::`)
bool parse_qpath(ParseStream& input, PathStyle style) {
  if (input.peek_punct('<')) {
    if (!path_qself(input)) return false;
    if (!input.peek_op(Operator::PathSep)) return input.error("expected `::`");
  }
  return parse_path(input, style);
}

// AngleBracketedArgs := `::`? `<` (GenericArgument (`,` GenericArgument)* `,`?)? `>`
// A closing `>>` or `>=` arrives as `>` joint `>`/`=`: taking only the first
// `>` leaves the rest as the next token, which is the split the grammar wants.
bool parse_angle_bracketed_args(ParseStream& input) {
  ParseStream::Marker args = input.start();
  eat_op(input, Operator::PathSep);
  if (!expect_punct(input, '<')) return false;
  while (!input.is_empty() && !input.peek_punct('>')) {
    if (!parse_generic_argument(input)) return false;
    if (!eat_punct(input, ',')) break;
  }
  if (!input.peek_punct('>')) {
    Lookahead lookahead(input);
    lookahead.peek_punct(',');
    lookahead.peek_punct('>');
    return lookahead.error(input);
  }
  input.take();
  input.finish(args, NodeKind::AngleBracketedArgs);
  return true;
}

// GenericArgument := Lifetime | ConstArg | Type | Binding | Constraint
// ConstArg := Literal | `-` Literal | Block
bool parse_generic_argument(ParseStream& input) {
  ParseStream::Marker arg = input.start();
  if (input.peek_lifetime()) {
    if (!parse_lifetime(input)) return false;
  } else if (type_internal::peek_const_arg(input)) {
    if (!type_internal::parse_const_arg(input)) return false;
  } else {
    if (!parse_type(input)) return false;
    bool binding = input.peek_punct('=') || (input.peek_punct(':') && !input.peek_op(Operator::PathSep));
    if (binding) {
      NodeId name = path_binding_name(input.tree(), input.last_built());
      if (name.valid()) return path_binding(input, arg, name);
    }
  }
  input.finish(arg, NodeKind::GenericArgument);
  return true;
}

}  // namespace pinfut
