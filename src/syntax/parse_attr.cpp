// Attributes, visibility, lifetimes and macro invocations.
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// MetaPath := `::`? IDENT (`::` IDENT)*
// Attribute names live in their own namespace, so keywords are accepted as
// segments (`#[macro_use]`-like tools may be named anything).
Result<Ok> attr_meta_path(ParseStream& input) {
  if (input.peek_op("::")) {
    input.advance();
    input.advance();
  }
  for (;;) {
    const TokenTree* t = input.peek();
    if (t == nullptr || !t->is_ident() || t->is_ident("_")) return input.error("expected identifier");
    input.advance();
    if (!input.peek_op("::")) return Ok{};
    input.advance();
    input.advance();
  }
}

// A single literal is by far the most common attribute value (every doc
// comment is one), so it is checked here without the expression parser.
Result<Ok> attr_meta_value(ParseStream& input) {
  if (input.is_empty()) return input.error("expected expression");
  if (input.remaining() == 1 && input.peek_literal()) {
    input.advance();
    return Ok{};
  }
  PINFUT_TRY(Node value, parse_expr(input));
  (void)value;
  return Ok{};
}

// Meta := `unsafe` `(` Meta `)`
//       | MetaPath (DelimGroup | `=` Expr)?
// Checked only: the attribute keeps its bracket content as one raw leaf.
Result<Ok> attr_meta(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_ident("unsafe") && input.peek_group(Delimiter::Parenthesis, 1)) {
    input.advance();
    ParseStream inner = input.enter_group(input.advance());
    PINFUT_CHECK(attr_meta(inner));
    if (!inner.is_empty()) return inner.error("unexpected token");
    return Ok{};
  }
  PINFUT_CHECK(attr_meta_path(input));
  if (input.is_empty()) return Ok{};
  const TokenTree* t = input.peek();
  if (t->is_group() && t->delimiter != Delimiter::None) {
    input.advance();
    return Ok{};
  }
  if (input.peek_punct('=')) {
    input.advance();
    return attr_meta_value(input);
  }
  return input.error("expected one of: `(`, `[`, `{`, `=`");
}

bool is_macro_rules(const Node& path) {
  return path.children.size() == 1 && path.children[0].children.size() == 1 &&
         path.children[0].children[0].is_ident("macro_rules");
}

}  // namespace

// OuterAttribute* := (`#` `[` Meta `]`)*
Result<Ok> parse_outer_attributes(ParseStream& input, Node& into) {
  while (input.peek_punct('#') && input.peek_group(Delimiter::Bracket, 1)) {
    PINFUT_TRY(Node attr, parse_attribute(input));
    into.push(std::move(attr));
  }
  return Ok{};
}

// InnerAttribute* := (`#` `!` `[` Meta `]`)*
Result<Ok> parse_inner_attributes(ParseStream& input, Node& into) {
  while (input.peek_punct('#') && input.peek_punct('!', 1) && input.peek_group(Delimiter::Bracket, 2)) {
    PINFUT_TRY(Node attr, parse_attribute(input));
    into.push(std::move(attr));
  }
  return Ok{};
}

// Attribute := `#` `!`? `[` Meta `]`
Result<Node> parse_attribute(ParseStream& input) {
  Node attr(NodeKind::Attribute);
  PINFUT_CHECK(expect_punct(input, '#', attr));
  eat_punct(input, '!', attr);
  if (!input.peek_group(Delimiter::Bracket)) return input.error("expected `[`");
  ParseStream content = input.enter_group(*input.peek());
  PINFUT_CHECK(attr_meta(content));
  if (!content.is_empty()) return content.error("unexpected token");
  attr.push(input.take());
  return attr;
}

// Visibility := (`pub` (`(` (`crate` | `self` | `super` | `in` Path) `)`)?)?
// Any other group after `pub` is not part of it: in `struct S(pub (u8, u8))`
// the group is the field's tuple type.
Result<Node> parse_visibility(ParseStream& input) {
  Node vis(NodeKind::Visibility);
  if (!input.peek_ident("pub")) return vis;
  vis.push(input.take());
  if (!input.peek_group(Delimiter::Parenthesis)) return vis;
  ParseStream content = input.enter_group(*input.peek());
  if (content.remaining() == 1 &&
      (content.peek_ident("crate") || content.peek_ident("self") || content.peek_ident("super"))) {
    vis.push(input.take());
  } else if (content.peek_ident("in")) {
    content.advance();
    PINFUT_TRY(Node path, parse_path(content, PathStyle::Mod));
    (void)path;
    if (!content.is_empty()) return content.error("unexpected token");
    vis.push(input.take());
  }
  return vis;
}

// Lifetime := `'` IDENT   (the quote joint to the identifier)
Result<Node> parse_lifetime(ParseStream& input) {
  if (!input.peek_lifetime()) return input.error("expected lifetime");
  Node lifetime(NodeKind::Lifetime);
  input.take_into(lifetime, 2);
  return lifetime;
}

// Macro := Path `!` IDENT? DelimGroup   (the IDENT after `macro_rules` only)
Result<Node> parse_macro_after_path(ParseStream& input, Node path) {
  Node mac(NodeKind::Macro);
  bool rules = is_macro_rules(path);
  mac.push(std::move(path));
  PINFUT_CHECK(expect_punct(input, '!', mac));
  // Any identifier: 2015-edition crates define `macro_rules! try`.
  if (rules) {
    if (!input.peek_any_ident() || input.peek_ident("_")) return input.error("expected identifier");
    mac.push(input.take());
  }
  const TokenTree* t = input.peek();
  if (t == nullptr || !t->is_group() || t->delimiter == Delimiter::None) {
    return input.error("expected one of: `(`, `[`, `{`");
  }
  mac.push(input.take());
  return mac;
}

}  // namespace pinfut
