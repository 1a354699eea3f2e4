// Attributes, visibility, lifetimes and macro invocations.
#include "syntax/parse_type_internal.h"
#include "syntax/ast.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// MetaPath := `::`? IDENT (`::` IDENT)*
// Attribute names live in their own namespace, so keywords are accepted as
// segments (`#[macro_use]`-like tools may be named anything). Checked only:
// nothing is built.
bool attr_meta_path(ParseStream& input) {
  if (input.peek_op(Operator::PathSep)) {
    input.advance();
    input.advance();
  }
  for (;;) {
    const Token* t = input.peek();
    if (t == nullptr || !t->is_ident() || t->is(Keyword::Underscore)) return input.error("expected identifier");
    input.advance();
    if (!input.peek_op(Operator::PathSep)) return true;
    input.advance();
    input.advance();
  }
}

// A single literal is by far the most common attribute value (every doc
// comment is one), so it is checked here without the expression parser.
bool attr_meta_value(ParseStream& input) {
  if (input.is_empty()) return input.error("expected expression");
  if (input.remaining() == 1 && input.peek_literal()) {
    input.advance();
    return true;
  }
  ParseStream::Marker marker = input.start();
  if (!parse_expr(input)) return false;
  // Checked only: the attribute keeps its content as it came.
  while (input.built_since(marker) > 0) input.pop_built();
  return true;
}

// Meta := `unsafe` `(` Meta `)`
//       | MetaPath (DelimGroup | `=` Expr)?
bool attr_meta(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_keyword(Keyword::Unsafe) && input.peek_group(Delimiter::Parenthesis, 1)) {
    input.advance();
    ParseStream::Group inner = input.enter_group();
    if (!attr_meta(input)) return false;
    if (!input.is_empty()) return input.error("unexpected token");
    input.leave_group(inner);
    return true;
  }
  if (!attr_meta_path(input)) return false;
  if (input.is_empty()) return true;
  const Token* t = input.peek();
  if (t->is_group() && t->delimiter != Delimiter::None) {
    input.advance();
    return true;
  }
  if (input.peek_punct('=')) {
    input.advance();
    return attr_meta_value(input);
  }
  return input.error("expected one of: `(`, `[`, `{`, `=`");
}

// Whether the bracket group `group` holds just `name = literal`, which
// `attr_meta` takes: every doc comment is one, so these are most
// attributes, and are checked here without entering the group.
bool is_name_value_literal(const TokenBuffer& tokens, TokenId group) {
  uint32_t at = group.index;
  if (tokens.at(at).end != at + 4) return false;
  const Token& name = tokens.at(at + 1);
  return name.is_ident() && !name.is(Keyword::Underscore) && tokens.at(at + 2).is_punct('=') &&
         tokens.at(at + 3).is_literal();
}

}  // namespace

// OuterAttribute* := (`#` `[` Meta `]`)*
bool parse_outer_attributes(ParseStream& input) {
  while (input.peek_punct('#') && input.peek_group(Delimiter::Bracket, 1)) {
    if (!parse_attribute(input)) return false;
  }
  return true;
}

// InnerAttribute* := (`#` `!` `[` Meta `]`)*
bool parse_inner_attributes(ParseStream& input) {
  while (input.peek_punct('#') && input.peek_punct('!', 1) && input.peek_group(Delimiter::Bracket, 2)) {
    if (!parse_attribute(input)) return false;
  }
  return true;
}

// Attribute := `#` `!`? `[` Meta `]`
bool parse_attribute(ParseStream& input) {
  ParseStream::Marker attr = input.start();
  if (!expect_punct(input, '#')) return false;
  eat_punct(input, '!');
  if (!input.peek_group(Delimiter::Bracket)) return input.error("expected `[`");
  // `attr_meta` would count one level of nesting.
  if (input.depth() < kMaxParseDepth && is_name_value_literal(input.tree().tokens(), input.peek_id())) {
    input.take();
    input.finish(attr, NodeKind::Attribute);
    return true;
  }
  // The content is checked, then kept as the one group token it is.
  ParseStream::Checkpoint before = input.checkpoint();
  ParseStream::Group content = input.enter_group();
  if (!attr_meta(input)) return false;
  if (!input.is_empty()) return input.error("unexpected token");
  input.leave_group(content);
  input.rewind(before);
  input.take();
  input.finish(attr, NodeKind::Attribute);
  return true;
}

// Visibility := (`pub` (`(` (`crate` | `self` | `super` | `in` Path) `)`)?)?
// Any other group after `pub` is not part of it: in `struct S(pub (u8, u8))`
// the group is the field's tuple type.
bool parse_visibility(ParseStream& input) {
  ParseStream::Marker vis = input.start();
  if (!input.peek_keyword(Keyword::Pub)) {
    input.finish(vis, NodeKind::Visibility);
    return true;
  }
  input.take();
  if (input.peek_group(Delimiter::Parenthesis)) {
    ParseStream::Checkpoint before = input.checkpoint();
    ParseStream::Group content = input.enter_group();
    bool restricted = false;
    if (input.remaining() == 1 && (input.peek_keyword(Keyword::Crate) || input.peek_keyword(Keyword::SelfValue) ||
                                   input.peek_keyword(Keyword::Super))) {
      restricted = true;
    } else if (input.peek_keyword(Keyword::In)) {
      input.advance();
      if (!parse_path(input, PathStyle::Mod)) return false;
      if (!input.is_empty()) return input.error("unexpected token");
      restricted = true;
    }
    input.leave_group(content);
    // The group is kept as the one token it is.
    input.rewind(before);
    if (restricted) input.take();
  }
  input.finish(vis, NodeKind::Visibility);
  return true;
}

// Lifetime := `'` IDENT   (the quote joint to the identifier)
bool parse_lifetime(ParseStream& input) {
  if (!input.peek_lifetime()) return input.error("expected lifetime");
  ParseStream::Marker lifetime = input.start();
  input.take(2);
  input.finish(lifetime, NodeKind::Lifetime);
  return true;
}

// Macro := Path `!` IDENT? DelimGroup   (the IDENT after `macro_rules` only)
bool parse_macro_after_path(ParseStream& input, ParseStream::Marker marker) {
  bool rules = ast::is_macro_rules(input.tree(), input.built(marker, 0).node());
  if (!expect_punct(input, '!')) return false;
  // Any identifier: 2015-edition crates define `macro_rules! try`.
  if (rules) {
    if (!input.peek_ident() || input.peek_keyword(Keyword::Underscore)) return input.error("expected identifier");
    input.take();
  }
  const Token* t = input.peek();
  if (t == nullptr || !t->is_group() || t->delimiter == Delimiter::None) {
    return input.error("expected one of: `(`, `[`, `{`");
  }
  input.take();
  input.finish(marker, NodeKind::Macro);
  return true;
}

}  // namespace pinfut
