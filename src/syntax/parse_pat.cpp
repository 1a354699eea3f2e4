// Patterns.
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

Result<Node> pat_single(ParseStream& input, bool allow_range);

// A `|` between alternatives; `||` is never one.
bool pat_peek_bar(const ParseStream& input) { return input.peek_punct('|') && !input.peek_op("||"); }

// The range operators, longest first: `..=`, `...`, `..`.
size_t pat_peek_range_op(const ParseStream& input) {
  if (input.peek_op("..=") || input.peek_op("...")) return 3;
  return input.peek_op("..") ? 2 : 0;
}

// A name that a pattern may bind: not a keyword (but `self`), not `_`.
bool pat_is_binding_ident(const TokenTree* t) {
  if (t == nullptr || !t->is_ident()) return false;
  if (t->raw) return true;
  return t->text != "_" && (!is_keyword(t->text) || t->text == "self");
}

bool pat_peek_range_bound(const ParseStream& input) {
  return type_internal::peek_literal_expr(input) || type_internal::peek_path_start(input) ||
         input.peek_group(Delimiter::None);
}

// RangeBound := Literal | `-` Literal | QPath | «Expr»
// An invisible group here is an expression fragment (`$lo:expr..=$hi:expr`).
Result<Node> pat_range_bound(ParseStream& input) {
  if (type_internal::peek_literal_expr(input)) return type_internal::parse_literal_expr(input);
  if (input.peek_group(Delimiter::None)) {
    const TokenTree& group = input.advance();
    ParseStream content = input.enter_group(group);
    Node wrapper = Node::group(NodeKind::ExprGroup, Delimiter::None, group.span);
    PINFUT_TRY(Node expr, parse_expr(content));
    wrapper.push(std::move(expr));
    if (!content.is_empty()) return content.error("unexpected token");
    return wrapper;
  }
  Node path(NodeKind::PatPath);
  PINFUT_CHECK(parse_qpath(input, PathStyle::Expression, path));
  return path;
}

// PatRange := RangeBound? (`..=` | `...` | `..`) RangeBound?
// `..=` and `...` need an upper bound; `a..` has none when nothing that can
// start one follows. `lower` is null for `..=b`.
Result<Node> pat_range_after(ParseStream& input, Node* lower) {
  Node range(NodeKind::PatRange);
  if (lower != nullptr) range.push(std::move(*lower));
  size_t op = pat_peek_range_op(input);
  input.take_into(range, op);
  if (!pat_peek_range_bound(input)) {
    if (op == 2) return range;
    return input.error("expected range end");
  }
  PINFUT_TRY(Node upper, pat_range_bound(input));
  range.push(std::move(upper));
  return range;
}

// PatLit := Literal | `-` Literal    (or the lower bound of a range)
Result<Node> pat_literal(ParseStream& input, bool allow_range) {
  PINFUT_TRY(Node literal, type_internal::parse_literal_expr(input));
  if (allow_range && pat_peek_range_op(input) != 0) return pat_range_after(input, &literal);
  Node pat(NodeKind::PatLit);
  pat.push(std::move(literal));
  return pat;
}

// PatIdent := `ref`? `mut`? IDENT (`@` PatNoTopAlt)?
// `at` is false for struct field shorthand, which takes no subpattern.
Result<Node> pat_ident(ParseStream& input, bool at) {
  Node pat(NodeKind::PatIdent);
  eat_keyword(input, "ref", pat);
  eat_keyword(input, "mut", pat);
  if (!pat_is_binding_ident(input.peek())) return input.error("expected identifier");
  pat.push(input.take());
  if (!at || !eat_punct(input, '@', pat)) return pat;
  PINFUT_TRY(Node sub, parse_pat_no_top_alt(input));
  pat.push(std::move(sub));
  return pat;
}

// The `(...)` of tuples and tuple structs and the `[...]` of slices:
// (Pat (`,` Pat)* `,`?)?
Result<Node> pat_list(ParseStream& input, NodeKind kind) {
  const TokenTree& group = input.advance();
  ParseStream content = input.enter_group(group);
  Node list = Node::group(kind, group.delimiter, group.span);
  while (!content.is_empty()) {
    PINFUT_TRY(Node element, parse_pat(content));
    list.push(std::move(element));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', list));
  }
  return list;
}

// PatParen := `(` Pat `)`      PatTuple := `(` (Pat (`,` Pat)* `,`?)? `)`
// One element without a comma is a parenthesised pattern, except `(..)`,
// which is the tuple of any length.
Result<Node> pat_paren_or_tuple(ParseStream& input) {
  PINFUT_TRY(Node tuple, pat_list(input, NodeKind::PatTuple));
  if (tuple.children.size() == 1 && !tuple.children[0].is(NodeKind::PatRest)) tuple.kind = NodeKind::PatParen;
  return tuple;
}

// FieldPat := OuterAttribute* ((IDENT | INTEGER) `:` Pat | `box`? PatIdent)
Result<Ok> pat_field(ParseStream& content, Node& field) {
  bool named = content.peek_any_ident() || content.peek_literal();
  if (named && content.peek_punct(':', 1) && !content.peek_op("::", 1)) {
    content.take_into(field, 2);
    PINFUT_TRY(Node pat, parse_pat(content));
    field.push(std::move(pat));
    return Ok{};
  }
  eat_keyword(content, "box", field);
  PINFUT_TRY(Node shorthand, pat_ident(content, false));
  field.push(std::move(shorthand));
  return Ok{};
}

// FieldPats := `{` (FieldPat `,`)* (FieldPat | OuterAttribute* `..`)? `}`
Result<Node> pat_field_pats(ParseStream& input) {
  const TokenTree& group = input.advance();
  ParseStream content = input.enter_group(group);
  Node fields = Node::group(NodeKind::FieldPats, Delimiter::Brace, group.span);
  while (!content.is_empty()) {
    Node field(NodeKind::FieldPat);
    PINFUT_CHECK(parse_outer_attributes(content, field));
    if (content.peek_op("..") && !content.peek_op("..=")) {
      for (Node& attr : field.children) fields.push(std::move(attr));
      Node rest(NodeKind::PatRest);
      content.take_into(rest, 2);
      fields.push(std::move(rest));
      if (!content.is_empty()) return content.error("expected `}`");
      break;
    }
    PINFUT_CHECK(pat_field(content, field));
    fields.push(std::move(field));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', fields));
  }
  return fields;
}

// PatPath := QPath        PatTupleStruct := QPath PatTuple
// PatStruct := QPath FieldPats      PatMacro := Path `!` DelimGroup
Result<Node> pat_path_based(ParseStream& input, bool allow_range) {
  Node pat(NodeKind::PatPath);
  PINFUT_CHECK(parse_qpath(input, PathStyle::Expression, pat));
  bool qualified = pat.children.size() == 2;
  if (!qualified && input.peek_punct('!') && !input.peek_op("!=")) {
    PINFUT_TRY(Node mac, parse_macro_after_path(input, std::move(pat.children[0])));
    Node pat_macro(NodeKind::PatMacro);
    pat_macro.push(std::move(mac));
    return pat_macro;
  }
  if (input.peek_group(Delimiter::Parenthesis)) {
    pat.kind = NodeKind::PatTupleStruct;
    PINFUT_TRY(Node elements, pat_list(input, NodeKind::PatTuple));
    pat.push(std::move(elements));
    return pat;
  }
  if (input.peek_group(Delimiter::Brace)) {
    pat.kind = NodeKind::PatStruct;
    PINFUT_TRY(Node fields, pat_field_pats(input));
    pat.push(std::move(fields));
    return pat;
  }
  if (allow_range && pat_peek_range_op(input) != 0) return pat_range_after(input, &pat);
  return pat;
}

// A lone identifier binds a name, as `None` does: the language leaves it to
// name resolution. Only what follows can make it a path.
bool pat_peek_lone_ident(const ParseStream& input, bool allow_range) {
  if (!pat_is_binding_ident(input.peek())) return false;
  if (input.peek_op("::", 1) || input.peek_group(Delimiter::Parenthesis, 1) || input.peek_group(Delimiter::Brace, 1)) {
    return false;
  }
  if (input.peek_punct('!', 1) && !input.peek_op("!=", 1)) return false;
  if (!allow_range) return true;
  ParseStream after = input.fork();
  after.advance();
  return pat_peek_range_op(after) == 0;
}

// PatReference := `&` `mut`? PatWithoutRange
// `&&p` arrives as two `&` tokens and so reads as two nested references.
Result<Node> pat_reference(ParseStream& input) {
  Node pat(NodeKind::PatReference);
  pat.push(input.take());
  eat_keyword(input, "mut", pat);
  PINFUT_TRY(Node inner, pat_single(input, false));
  pat.push(std::move(inner));
  return pat;
}

// `box PatWithoutRange` is unstable syntax; it is kept as raw tokens.
Result<Node> pat_box(ParseStream& input) {
  ParseStream fork = input.fork();
  fork.advance();
  PINFUT_TRY(Node inner, pat_single(fork, false));
  (void)inner;
  Node pat(NodeKind::PatVerbatim);
  input.take_into(pat, fork.position() - input.position());
  return pat;
}

// `..` is the rest pattern unless a range bound follows (`..=b`, `..b`).
Result<Node> pat_dots(ParseStream& input, bool allow_range) {
  if (pat_peek_range_op(input) == 2) {
    ParseStream after = input.fork();
    after.advance();
    after.advance();
    if (!pat_peek_range_bound(after)) {
      Node rest(NodeKind::PatRest);
      input.take_into(rest, 2);
      return rest;
    }
  }
  if (!allow_range) return input.error("expected pattern");
  return pat_range_after(input, nullptr);
}

Result<Node> pat_starting_with_ident(ParseStream& input, bool allow_range) {
  if (input.peek_ident("_")) {
    Node wild(NodeKind::PatWild);
    wild.push(input.take());
    return wild;
  }
  if (input.peek_ident("true") || input.peek_ident("false")) return pat_literal(input, allow_range);
  if (input.peek_ident("ref") || input.peek_ident("mut")) return pat_ident(input, true);
  if (input.peek_ident("box")) return pat_box(input);
  if (input.peek_ident("const") && input.peek_group(Delimiter::Brace, 1)) {
    Node pat(NodeKind::PatConst);
    pat.push(input.take());
    PINFUT_TRY(Node block, parse_block(input));
    pat.push(std::move(block));
    return pat;
  }
  if (pat_peek_lone_ident(input, allow_range)) return pat_ident(input, true);
  if (type_internal::is_path_segment_ident(input.peek())) return pat_path_based(input, allow_range);
  return input.error("expected pattern");
}

// «Pat»: an invisible group (a `$p:pat` fragment) stays whole as raw tokens,
// unless it is the expression bound of a range (`$lo:expr..=$hi:expr`).
Result<Node> pat_invisible_group(ParseStream& input, bool allow_range) {
  ParseStream after = input.fork();
  after.advance();
  if (allow_range && pat_peek_range_op(after) != 0) {
    PINFUT_TRY(Node lower, pat_range_bound(input));
    return pat_range_after(input, &lower);
  }
  Node pat(NodeKind::PatVerbatim);
  pat.push(input.take());
  return pat;
}

// PatWithoutRange, or with `allow_range` also PatRange.
Result<Node> pat_single(ParseStream& input, bool allow_range) {
  PINFUT_NEST(input);
  const TokenTree* t = input.peek();
  if (t == nullptr) return input.error("expected pattern");
  switch (t->kind) {
    case TokenKind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return pat_paren_or_tuple(input);
        case Delimiter::Bracket:
          return pat_list(input, NodeKind::PatSlice);
        case Delimiter::None:
          return pat_invisible_group(input, allow_range);
        case Delimiter::Brace:
          break;
      }
      break;
    case TokenKind::Literal:
      return pat_literal(input, allow_range);
    case TokenKind::Ident:
      return pat_starting_with_ident(input, allow_range);
    case TokenKind::Punct:
      if (t->punct == '&') return pat_reference(input);
      if (t->punct == '.' && pat_peek_range_op(input) != 0) return pat_dots(input, allow_range);
      if (t->punct == '-' && input.peek_literal(1)) return pat_literal(input, allow_range);
      if (type_internal::peek_path_start(input)) return pat_path_based(input, allow_range);
      break;
  }
  return input.error("expected pattern");
}

}  // namespace

// Pat := `|`? PatNoTopAlt (`|` PatNoTopAlt)*
Result<Node> parse_pat(ParseStream& input) {
  Node alternatives(NodeKind::PatOr);
  bool leading = pat_peek_bar(input);
  if (leading) alternatives.push(input.take());
  PINFUT_TRY(Node first, parse_pat_no_top_alt(input));
  if (!leading && !pat_peek_bar(input)) return first;
  alternatives.push(std::move(first));
  while (pat_peek_bar(input)) {
    alternatives.push(input.take());
    PINFUT_TRY(Node next, parse_pat_no_top_alt(input));
    alternatives.push(std::move(next));
  }
  return alternatives;
}

// PatNoTopAlt := PatRange | PatWithoutRange
Result<Node> parse_pat_no_top_alt(ParseStream& input) { return pat_single(input, true); }

Result<Node> parse_optional_pat_type(ParseStream& input, Node pat) {
  if (!input.peek_punct(':') || input.peek_op("::")) return pat;
  Node typed(NodeKind::PatType);
  typed.push(std::move(pat));
  typed.push(input.take());
  PINFUT_TRY(Node ty, parse_type(input));
  typed.push(std::move(ty));
  return typed;
}

}  // namespace pinfut
