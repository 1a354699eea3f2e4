// Paths, qualified paths and generic arguments.
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// ParenthesizedArgs := `(` (Type (`,` Type)* `,`?)? `)`   then ReturnType
// The return type of `Fn(A) -> B` takes no `+`: `dyn Fn() -> u8 + Send`
// bounds the trait object, not the return type.
Result<Ok> path_parenthesized_args(ParseStream& input, Node& segment) {
  const TokenTree& group = input.advance();
  Node args = Node::group(NodeKind::ParenthesizedArgs, Delimiter::Parenthesis, group.span);
  ParseStream content = input.enter_group(group);
  while (!content.is_empty()) {
    PINFUT_TRY(Node ty, parse_type(content));
    args.push(std::move(ty));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', args));
  }
  segment.push(std::move(args));
  PINFUT_TRY(Node ret, parse_return_type(input, false));
  segment.push(std::move(ret));
  return Ok{};
}

bool path_peek_turbofish(const ParseStream& input) { return input.peek_op("::") && input.peek_punct('<', 2); }

// PathSegment := IDENT (AngleBracketedArgs | ParenthesizedArgs ReturnType)?
// Type style opens arguments at `<`, `::<` or `(`; expression style only at
// `::<` (so that `a < b` stays a comparison); mod style never.
Result<Node> path_segment(ParseStream& input, PathStyle style) {
  if (!type_internal::is_path_segment_ident(input.peek())) return input.error("expected identifier");
  Node segment(NodeKind::PathSegment);
  segment.push(input.take());
  bool angle = false;
  switch (style) {
    case PathStyle::Type:
      if (input.peek_group(Delimiter::Parenthesis)) {
        PINFUT_CHECK(path_parenthesized_args(input, segment));
        return segment;
      }
      // `x as u32 <= y` compares: `<=` and `<<=` open no arguments, while
      // `<<` does (the second `<` starting a qualified path).
      angle = (input.peek_punct('<') && !input.peek_op("<=") && !input.peek_op("<<=")) || path_peek_turbofish(input);
      break;
    case PathStyle::Expression:
      angle = path_peek_turbofish(input);
      break;
    case PathStyle::Mod:
      break;
  }
  if (angle) {
    PINFUT_TRY(Node args, parse_angle_bracketed_args(input));
    segment.push(std::move(args));
  }
  return segment;
}

// `Item`, `Item<'a>` in an argument list, as a type path, may really be the
// name of an associated type binding or constraint. Returns its segment
// when the type has that shape.
Node* path_binding_name(Node& type) {
  if (!type.is(NodeKind::TypePath) || type.children.size() != 1) return nullptr;
  Node& path = type.children[0];
  if (path.children.size() != 1 || !path.children[0].is(NodeKind::PathSegment)) return nullptr;
  Node& segment = path.children[0];
  if (segment.children.size() == 1) return &segment;
  const Node& args = segment.children[1];
  if (segment.children.size() == 2 && args.is(NodeKind::AngleBracketedArgs) && args.children[0].is_punct('<')) {
    return &segment;
  }
  return nullptr;
}

// Binding := IDENT AngleBracketedArgs? `=` (Type | ConstArg)
// Constraint := IDENT AngleBracketedArgs? `:` Bounds
// The name was read as a type first (see path_binding_name), which keeps
// `Vec<Vec<...>>` linear: no fork re-reads the arguments.
Result<Node> path_binding(ParseStream& input, Node& name) {
  Node arg(NodeKind::GenericArgument);
  for (Node& child : name.children) arg.push(std::move(child));
  if (input.peek_punct('=')) {
    arg.push(input.take());
    if (type_internal::peek_const_arg(input)) {
      PINFUT_TRY(Node value, type_internal::parse_const_arg(input));
      if (value.is(NodeKind::Block)) {
        Node block(NodeKind::ExprBlock);
        block.push(std::move(value));
        value = std::move(block);
      }
      arg.push(std::move(value));
    } else {
      PINFUT_TRY(Node ty, parse_type(input));
      arg.push(std::move(ty));
    }
    return arg;
  }
  arg.push(input.take());
  PINFUT_TRY(Node bounds, parse_bounds(input, true));
  arg.push(std::move(bounds));
  return arg;
}

// QSelf := `<` Type (`as` Path)? `>`
Result<Node> path_qself(ParseStream& input) {
  Node qself(NodeKind::QSelf);
  PINFUT_CHECK(expect_punct(input, '<', qself));
  PINFUT_TRY(Node ty, parse_type(input));
  qself.push(std::move(ty));
  if (eat_keyword(input, "as", qself)) {
    PINFUT_TRY(Node trait, parse_path(input, PathStyle::Type));
    qself.push(std::move(trait));
  }
  if (!input.peek_punct('>')) {
    Lookahead lookahead(input);
    if (qself.children.size() == 2) lookahead.peek_ident("as");
    lookahead.peek_punct('>');
    return lookahead.error();
  }
  qself.push(input.take());
  return qself;
}

}  // namespace

namespace type_internal {

bool is_path_segment_ident(const TokenTree* token) {
  if (token == nullptr || !token->is_ident()) return false;
  if (token->raw) return true;
  const std::string& text = token->text;
  if (text == "_") return false;
  // `try` is reserved from the 2018 edition on, but only for `try` blocks;
  // 2015-edition crates name modules `try` (`try::f()`).
  return !is_keyword(text) || text == "crate" || text == "self" || text == "super" || text == "Self" ||
         text == "try";
}

bool peek_path_start(const ParseStream& input) {
  return is_path_segment_ident(input.peek()) || input.peek_op("::") || input.peek_punct('<');
}

bool peek_literal_expr(const ParseStream& input) {
  return input.peek_literal() || input.peek_ident("true") || input.peek_ident("false") ||
         (input.peek_punct('-') && input.peek_literal(1));
}

// Literal := LITERAL | `true` | `false`      NegatedLiteral := `-` LITERAL
Result<Node> parse_literal_expr(ParseStream& input) {
  if (input.peek_punct('-') && input.peek_literal(1)) {
    Node unary(NodeKind::ExprUnary);
    unary.push(input.take());
    PINFUT_TRY(Node literal, parse_literal_expr(input));
    unary.push(std::move(literal));
    return unary;
  }
  if (!peek_literal_expr(input)) return input.error("expected literal");
  Node literal(NodeKind::ExprLit);
  literal.push(input.take());
  return literal;
}

bool peek_const_arg(const ParseStream& input) {
  return peek_literal_expr(input) || input.peek_group(Delimiter::Brace);
}

Result<Node> parse_const_arg(ParseStream& input) {
  if (input.peek_group(Delimiter::Brace)) return parse_block(input);
  return parse_literal_expr(input);
}

}  // namespace type_internal

// Path := `::`? PathSegment (`::` PathSegment)*
Result<Node> parse_path(ParseStream& input, PathStyle style) {
  Node path(NodeKind::Path);
  eat_op(input, "::", path);
  for (;;) {
    PINFUT_TRY(Node segment, path_segment(input, style));
    path.push(std::move(segment));
    if (!input.peek_op("::")) return path;
    input.take_into(path, 2);
  }
}

// QPath := QSelf Path | Path    (after a QSelf the path starts with `::`)
Result<Ok> parse_qpath(ParseStream& input, PathStyle style, Node& into) {
  if (input.peek_punct('<')) {
    PINFUT_TRY(Node qself, path_qself(input));
    into.push(std::move(qself));
    if (!input.peek_op("::")) return input.error("expected `::`");
  }
  PINFUT_TRY(Node path, parse_path(input, style));
  into.push(std::move(path));
  return Ok{};
}

// AngleBracketedArgs := `::`? `<` (GenericArgument (`,` GenericArgument)* `,`?)? `>`
// A closing `>>` or `>=` arrives as `>` joint `>`/`=`: taking only the first
// `>` leaves the rest as the next token, which is the split the grammar wants.
Result<Node> parse_angle_bracketed_args(ParseStream& input) {
  Node args(NodeKind::AngleBracketedArgs);
  eat_op(input, "::", args);
  PINFUT_CHECK(expect_punct(input, '<', args));
  while (!input.is_empty() && !input.peek_punct('>')) {
    PINFUT_TRY(Node arg, parse_generic_argument(input));
    args.push(std::move(arg));
    if (!eat_punct(input, ',', args)) break;
  }
  if (!input.peek_punct('>')) {
    Lookahead lookahead(input);
    lookahead.peek_punct(',');
    lookahead.peek_punct('>');
    return lookahead.error();
  }
  args.push(input.take());
  return args;
}

// GenericArgument := Lifetime | ConstArg | Type | Binding | Constraint
// ConstArg := Literal | `-` Literal | Block
Result<Node> parse_generic_argument(ParseStream& input) {
  Node arg(NodeKind::GenericArgument);
  if (input.peek_lifetime()) {
    PINFUT_TRY(Node lifetime, parse_lifetime(input));
    arg.push(std::move(lifetime));
    return arg;
  }
  if (type_internal::peek_const_arg(input)) {
    PINFUT_TRY(Node value, type_internal::parse_const_arg(input));
    arg.push(std::move(value));
    return arg;
  }
  PINFUT_TRY(Node ty, parse_type(input));
  bool binding = input.peek_punct('=') || (input.peek_punct(':') && !input.peek_op("::"));
  if (binding) {
    if (Node* name = path_binding_name(ty)) return path_binding(input, *name);
  }
  arg.push(std::move(ty));
  return arg;
}

}  // namespace pinfut
