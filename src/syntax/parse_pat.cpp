// Patterns.
#include "syntax/parse_list.h"
#include "syntax/parse_type_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

bool pat_single(ParseStream& input, bool allow_range);

// A `|` between alternatives; `||` is never one.
bool pat_peek_bar(const ParseStream& input) { return input.peek_punct('|') && !input.peek_op(Operator::OrOr); }

// The number of tokens of the range operator `ahead` tokens on, longest
// first: `..=`, `...`, `..`; 0 for none.
size_t pat_peek_range_op(const ParseStream& input, size_t ahead = 0) {
  if (input.peek_op(Operator::DotDotEq, ahead) || input.peek_op(Operator::DotDotDot, ahead)) return 3;
  return input.peek_op(Operator::DotDot, ahead) ? 2 : 0;
}

// A name that a pattern may bind: not a keyword (but `self`), not `_`.
// A raw identifier has no keyword.
bool pat_is_binding_ident(const Token* t) {
  if (t == nullptr || !t->is_ident()) return false;
  return t->keyword != Keyword::Underscore && (!is_reserved(t->keyword) || t->keyword == Keyword::SelfValue);
}

bool pat_peek_range_bound(const ParseStream& input) {
  return type_internal::peek_literal_expr(input) || type_internal::peek_path_start(input) ||
         input.peek_group(Delimiter::None);
}

// RangeBound := Literal | `-` Literal | QPath | «Expr»
// An invisible group here is an expression fragment (`$lo:expr..=$hi:expr`).
bool pat_range_bound(ParseStream& input) {
  if (type_internal::peek_literal_expr(input)) return type_internal::parse_literal_expr(input);
  if (input.peek_group(Delimiter::None)) {
    ParseStream::Group group = input.enter_group();
    if (!parse_expr(input)) return false;
    if (!input.is_empty()) return input.error("unexpected token");
    input.finish_group(group, NodeKind::ExprGroup);
    return true;
  }
  ParseStream::Marker path = input.start();
  if (!parse_qpath(input, PathStyle::Expression)) return false;
  input.finish(path, NodeKind::PatPath);
  return true;
}

// PatRange := RangeBound? (`..=` | `...` | `..`) RangeBound?
// After the operator, `op` tokens long, with the lower bound (if any) and
// the operator built at `range`. `..=` and `...` need an upper bound; `a..`
// has none when nothing that can start one follows.
bool pat_range_end(ParseStream& input, ParseStream::Marker range, size_t op) {
  if (pat_peek_range_bound(input)) {
    if (!pat_range_bound(input)) return false;
  } else if (op != 2) {
    return input.error("expected range end");
  }
  input.finish(range, NodeKind::PatRange);
  return true;
}

// The operator and upper bound of a range whose lower bound is built at
// `range`.
bool pat_range_after(ParseStream& input, ParseStream::Marker range) {
  size_t op = pat_peek_range_op(input);
  input.take(op);
  return pat_range_end(input, range, op);
}

// PatLit := Literal | `-` Literal    (or the lower bound of a range)
bool pat_literal(ParseStream& input, bool allow_range) {
  ParseStream::Marker pat = input.start();
  if (!type_internal::parse_literal_expr(input)) return false;
  if (allow_range && pat_peek_range_op(input) != 0) return pat_range_after(input, pat);
  input.finish(pat, NodeKind::PatLit);
  return true;
}

// PatIdent := `ref`? `mut`? IDENT (`@` PatNoTopAlt)?
// `at` is false for struct field shorthand, which takes no subpattern.
bool pat_ident(ParseStream& input, bool at) {
  ParseStream::Marker pat = input.start();
  eat_keyword(input, Keyword::Ref);
  eat_keyword(input, Keyword::Mut);
  if (!pat_is_binding_ident(input.peek())) return input.error("expected identifier");
  input.take();
  if (at && eat_punct(input, '@') && !parse_pat_no_top_alt(input)) return false;
  input.finish(pat, NodeKind::PatIdent);
  return true;
}

// The content of the `(...)` of tuples and tuple structs and of the `[...]`
// of slices: (Pat (`,` Pat)* `,`?)?
bool pat_list_content(ParseStream& input) { return parse_comma_separated(input, parse_pat); }

bool pat_list(ParseStream& input, NodeKind kind) {
  ParseStream::Group group = input.enter_group();
  if (!pat_list_content(input)) return false;
  input.finish_group(group, kind);
  return true;
}

// PatParen := `(` Pat `)`      PatTuple := `(` (Pat (`,` Pat)* `,`?)? `)`
// One element without a comma is a parenthesised pattern, except `(..)`,
// which is the tuple of any length.
bool pat_paren_or_tuple(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  if (!pat_list_content(input)) return false;
  bool paren = input.built_since(group.marker) == 1 && !input.tree().is(input.last_built(), NodeKind::PatRest);
  input.finish_group(group, paren ? NodeKind::PatParen : NodeKind::PatTuple);
  return true;
}

// FieldPat := OuterAttribute* ((IDENT | INTEGER) `:` Pat | `box`? PatIdent)
// After the attributes.
bool pat_field(ParseStream& input) {
  bool named = input.peek_ident() || input.peek_literal();
  if (named && input.peek_punct(':', 1) && !input.peek_op(Operator::PathSep, 1)) {
    input.take(2);
    return parse_pat(input);
  }
  eat_keyword(input, Keyword::Box);
  return pat_ident(input, false);
}

// The `..` that ends a struct pattern; its attributes, already built, stay
// before it in the FieldPats.
bool pat_field_rest(ParseStream& input) {
  ParseStream::Marker rest = input.start();
  input.take(2);
  input.finish(rest, NodeKind::PatRest);
  if (!input.is_empty()) return input.error("expected `}`");
  return true;
}

// FieldPats := `{` (FieldPat `,`)* (FieldPat | OuterAttribute* `..`)? `}`
bool pat_field_pats(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  while (!input.is_empty()) {
    ParseStream::Marker field = input.start();
    if (!parse_outer_attributes(input)) return false;
    if (input.peek_op(Operator::DotDot) && !input.peek_op(Operator::DotDotEq)) {
      if (!pat_field_rest(input)) return false;
      break;
    }
    if (!pat_field(input)) return false;
    input.finish(field, NodeKind::FieldPat);
    if (input.is_empty()) break;
    if (!expect_punct(input, ',')) return false;
  }
  input.finish_group(group, NodeKind::FieldPats);
  return true;
}

// PatPath := QPath        PatTupleStruct := QPath PatTuple
// PatStruct := QPath FieldPats      PatMacro := Path `!` DelimGroup
bool pat_path_based(ParseStream& input, bool allow_range) {
  ParseStream::Marker pat = input.start();
  if (!parse_qpath(input, PathStyle::Expression)) return false;
  bool qualified = input.built_since(pat) == 2;
  NodeKind kind = NodeKind::PatPath;
  if (!qualified && input.peek_punct('!') && !input.peek_op(Operator::Ne)) {
    if (!parse_macro_after_path(input, pat)) return false;
    kind = NodeKind::PatMacro;
  } else if (input.peek_group(Delimiter::Parenthesis)) {
    if (!pat_list(input, NodeKind::PatTuple)) return false;
    kind = NodeKind::PatTupleStruct;
  } else if (input.peek_group(Delimiter::Brace)) {
    if (!pat_field_pats(input)) return false;
    kind = NodeKind::PatStruct;
  } else if (allow_range && pat_peek_range_op(input) != 0) {
    input.finish(pat, NodeKind::PatPath);
    return pat_range_after(input, pat);
  }
  input.finish(pat, kind);
  return true;
}

// A lone identifier binds a name, as `None` does: the language leaves it to
// name resolution. Only what follows can make it a path.
bool pat_peek_lone_ident(const ParseStream& input, bool allow_range) {
  if (!pat_is_binding_ident(input.peek())) return false;
  if (input.peek_op(Operator::PathSep, 1) || input.peek_group(Delimiter::Parenthesis, 1) ||
      input.peek_group(Delimiter::Brace, 1)) {
    return false;
  }
  if (input.peek_punct('!', 1) && !input.peek_op(Operator::Ne, 1)) return false;
  return !allow_range || pat_peek_range_op(input, 1) == 0;
}

// Whether the operator of `range`, a PatRange, is `...`.
bool pat_is_dotdotdot_range(const Tree& tree, NodeId range) {
  std::span<const Element> children = tree.children(range);
  for (size_t i = 0; i < children.size(); ++i) {
    if (tree.is_punct(children[i], '.')) return i + 2 < children.size() && tree.is_punct(children[i + 2], '.');
  }
  return false;
}

// PatReference := `&` `mut`? PatWithoutRange
// `&&p` arrives as two `&` tokens and so reads as two nested references.
// As the compiler reads it, `&a...b` (the range syntax before edition 2021,
// still parsed in every edition) refers to the range `a...b`; a range with
// another operator right after `&` is refused as ambiguous.
bool pat_reference(ParseStream& input) {
  ParseStream::Marker pat = input.start();
  input.take();
  eat_keyword(input, Keyword::Mut);
  Span referent = input.span();
  if (!pat_single(input, true)) return false;
  Element built = input.last_built();
  if (input.tree().is(built, NodeKind::PatRange) && !pat_is_dotdotdot_range(input.tree(), built.node())) {
    return input.error_at(referent, "the range pattern here has ambiguous interpretation");
  }
  input.finish(pat, NodeKind::PatReference);
  return true;
}

// `box PatWithoutRange` is unstable syntax; it is kept as raw tokens.
bool pat_box(ParseStream& input) {
  ParseStream::Marker pat = input.start();
  input.take();
  if (!pat_single(input, false)) return false;
  input.finish_raw(pat, NodeKind::PatVerbatim);
  return true;
}

// `..` is the rest pattern unless a range bound follows (`..=b`, `..b`).
bool pat_dots(ParseStream& input, bool allow_range) {
  Span dots = input.span();
  ParseStream::Marker pat = input.start();
  size_t op = pat_peek_range_op(input);
  input.take(op);
  if (op == 2 && !pat_peek_range_bound(input)) {
    input.finish(pat, NodeKind::PatRest);
    return true;
  }
  if (!allow_range) return input.error_at(dots, "expected pattern");
  return pat_range_end(input, pat, op);
}

// PatConst := `const` Block
bool pat_const(ParseStream& input) {
  ParseStream::Marker pat = input.start();
  input.take();
  if (!parse_block(input)) return false;
  input.finish(pat, NodeKind::PatConst);
  return true;
}

bool pat_starting_with_ident(ParseStream& input, bool allow_range) {
  if (input.peek_keyword(Keyword::Underscore)) {
    ParseStream::Marker wild = input.start();
    input.take();
    input.finish(wild, NodeKind::PatWild);
    return true;
  }
  if (input.peek_keyword(Keyword::True) || input.peek_keyword(Keyword::False)) return pat_literal(input, allow_range);
  if (input.peek_keyword(Keyword::Ref) || input.peek_keyword(Keyword::Mut)) return pat_ident(input, true);
  if (input.peek_keyword(Keyword::Box)) return pat_box(input);
  if (input.peek_keyword(Keyword::Const) && input.peek_group(Delimiter::Brace, 1)) return pat_const(input);
  if (pat_peek_lone_ident(input, allow_range)) return pat_ident(input, true);
  if (type_internal::is_path_segment_ident(input.peek())) return pat_path_based(input, allow_range);
  return input.error("expected pattern");
}

// «Pat»: an invisible group (a `$p:pat` fragment) stays whole as raw tokens,
// unless it is the expression bound of a range (`$lo:expr..=$hi:expr`).
bool pat_invisible_group(ParseStream& input, bool allow_range) {
  ParseStream::Marker pat = input.start();
  if (allow_range && pat_peek_range_op(input, 1) != 0) {
    if (!pat_range_bound(input)) return false;
    return pat_range_after(input, pat);
  }
  input.take();
  input.finish(pat, NodeKind::PatVerbatim);
  return true;
}

bool pat_starting_with_punct(ParseStream& input, bool allow_range) {
  const Token* t = input.peek();
  if (t->punct == '&') return pat_reference(input);
  if (t->punct == '.' && pat_peek_range_op(input) != 0) return pat_dots(input, allow_range);
  if (t->punct == '-' && input.peek_literal(1)) return pat_literal(input, allow_range);
  if (type_internal::peek_path_start(input)) return pat_path_based(input, allow_range);
  return input.error("expected pattern");
}

// PatWithoutRange, or with `allow_range` also PatRange.
bool pat_single(ParseStream& input, bool allow_range) {
  PINFUT_NEST(input);
  const Token* t = input.peek();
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
      return pat_starting_with_punct(input, allow_range);
  }
  return input.error("expected pattern");
}

}  // namespace

// Pat := `|`? PatNoTopAlt (`|` PatNoTopAlt)*
bool parse_pat(ParseStream& input) {
  ParseStream::Marker alternatives = input.start();
  bool leading = pat_peek_bar(input);
  if (leading) input.take();
  if (!parse_pat_no_top_alt(input)) return false;
  if (!leading && !pat_peek_bar(input)) return true;
  while (pat_peek_bar(input)) {
    input.take();
    if (!parse_pat_no_top_alt(input)) return false;
  }
  input.finish(alternatives, NodeKind::PatOr);
  return true;
}

// PatNoTopAlt := PatRange | PatWithoutRange
bool parse_pat_no_top_alt(ParseStream& input) { return pat_single(input, true); }

bool parse_optional_pat_type(ParseStream& input, ParseStream::Marker marker) {
  if (!input.peek_punct(':') || input.peek_op(Operator::PathSep)) return true;
  input.take();
  if (!parse_type(input)) return false;
  input.finish(marker, NodeKind::PatType);
  return true;
}

}  // namespace pinfut
