// Expressions.
//
// Levels, loosest first: assignment (right-associative), ranges
// (non-associative), the binary operators by precedence climbing from `||`
// to `as`, prefix operators, postfix operators, primaries. Closures, jumps
// (`return`, `break`, ...) and `let` are primaries whose operand reaches as
// far right as an assignment would.
//
// Where a struct literal is not allowed (conditions, scrutinees, `for`
// iterables), a `{` after a path or a `..` is the block that follows; the
// restriction ends inside any delimiter.
//
// Left-leaning chains (`a.b.c`, `a + b + c`, `x as u8 as u16`) are loops that
// finish the same marker again for every link, and an `else if` ladder is
// one loop too: a chain costs no native stack and no nesting depth per link,
// however long it is (the tree is walked without recursion). Only true
// nesting (groups, blocks, prefix operators, closures, operands of jumps and
// the right side of `=`) recurses and counts against the depth limit.
#include <cstdint>

#include "syntax/fragments.h"
#include "syntax/parse_expr_internal.h"
#include "syntax/parse_list.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

enum class ExprStructLit : uint8_t { Allowed, Forbidden };

// Binary operator precedence, tightest last.
enum class ExprPrec : uint8_t { Or = 1, And, Compare, BitOr, BitXor, BitAnd, Shift, Sum, Product, Cast };

// A binary operator ahead: its precedence and how many tokens it has (none
// when `len` is 0).
struct ExprBinOp {
  ExprPrec prec;
  uint8_t len;
};

bool expr_assign(ParseStream& input, ExprStructLit sl, ParseStream::Marker attrs);
bool expr_unary(ParseStream& input, ExprStructLit sl, ParseStream::Marker attrs);
bool expr_binary_rest(ParseStream& input, ParseStream::Marker lhs, ExprPrec min, ExprStructLit sl);
bool expr_postfix_rest(ParseStream& input, ParseStream::Marker e);
bool expr_lower_rest(ParseStream& input, ParseStream::Marker lhs, ExprStructLit sl);

// Length of the assignment operator ahead (`=`, `+=`, `<<=`, ...), 0 if none.
size_t expr_peek_assign_op(const ParseStream& input) {
  if (input.peek_op(Operator::ShlEq) || input.peek_op(Operator::ShrEq)) return 3;
  static constexpr Operator kCompound[] = {Operator::PlusEq,  Operator::MinusEq, Operator::StarEq, Operator::SlashEq,
                                           Operator::PercentEq, Operator::CaretEq, Operator::AndEq,  Operator::OrEq};
  for (Operator op : kCompound) {
    if (input.peek_op(op)) return 2;
  }
  if (input.peek_punct('=') && !input.peek_op(Operator::EqEq) && !input.peek_op(Operator::FatArrow)) return 1;
  return 0;
}

constexpr ExprBinOp kExprNoBinOp = {ExprPrec::Or, 0};

// `op` unless the compound assignment `assign` is ahead: `a += b` assigns.
ExprBinOp expr_unless(const ParseStream& input, Operator assign, ExprBinOp op) {
  return input.peek_op(assign) ? kExprNoBinOp : op;
}

// `|` and `&`: doubled, the logical operator; alone, the bitwise one.
ExprBinOp expr_logical_or_bitwise(const ParseStream& input, Operator assign, Operator logical, ExprPrec logical_prec,
                                  ExprPrec bitwise_prec) {
  if (input.peek_op(assign)) return kExprNoBinOp;
  return input.peek_op(logical) ? ExprBinOp{logical_prec, 2} : ExprBinOp{bitwise_prec, 1};
}

// `<` and `>`: a shift, a comparison with `=`, or a comparison alone.
ExprBinOp expr_angle_op(const ParseStream& input, Operator shift_assign, Operator shift, Operator compare_eq) {
  if (input.peek_op(shift_assign)) return kExprNoBinOp;
  if (input.peek_op(shift)) return {ExprPrec::Shift, 2};
  return input.peek_op(compare_eq) ? ExprBinOp{ExprPrec::Compare, 2} : ExprBinOp{ExprPrec::Compare, 1};
}

ExprBinOp expr_peek_binop(const ParseStream& input) {
  const Token* t = input.peek();
  if (t == nullptr) return kExprNoBinOp;
  if (t->is(Keyword::As)) return {ExprPrec::Cast, 1};
  if (!t->is_punct()) return kExprNoBinOp;
  switch (t->punct) {
    case '|':
      return expr_logical_or_bitwise(input, Operator::OrEq, Operator::OrOr, ExprPrec::Or, ExprPrec::BitOr);
    case '&':
      return expr_logical_or_bitwise(input, Operator::AndEq, Operator::AndAnd, ExprPrec::And, ExprPrec::BitAnd);
    case '^':
      return expr_unless(input, Operator::CaretEq, {ExprPrec::BitXor, 1});
    case '=':
      return input.peek_op(Operator::EqEq) ? ExprBinOp{ExprPrec::Compare, 2} : kExprNoBinOp;
    case '!':
      return input.peek_op(Operator::Ne) ? ExprBinOp{ExprPrec::Compare, 2} : kExprNoBinOp;
    case '<':
      return expr_angle_op(input, Operator::ShlEq, Operator::Shl, Operator::Le);
    case '>':
      return expr_angle_op(input, Operator::ShrEq, Operator::Shr, Operator::Ge);
    case '-':
      if (input.peek_op(Operator::Arrow)) return kExprNoBinOp;
      return expr_unless(input, Operator::MinusEq, {ExprPrec::Sum, 1});
    case '+':
      return expr_unless(input, Operator::PlusEq, {ExprPrec::Sum, 1});
    case '*':
      return expr_unless(input, Operator::StarEq, {ExprPrec::Product, 1});
    case '/':
      return expr_unless(input, Operator::SlashEq, {ExprPrec::Product, 1});
    case '%':
      return expr_unless(input, Operator::PercentEq, {ExprPrec::Product, 1});
    default:
      return kExprNoBinOp;
  }
}

enum class ExprKeyword : uint8_t {
  Other,
  Path,  // an identifier or a path keyword
  Lit,
  Infer,
  If,
  Match,
  Loop,  // `loop`, `while`, `for`
  Closure,
  Unsafe,
  Async,
  Const,
  Return,
  Break,
  Continue,
  Let,
  Verbatim,
};

// What an identifier with this keyword begins; every identifier that is no
// keyword (raw ones included) begins a path.
ExprKeyword expr_keyword_kind(Keyword k) {
  if (k == Keyword::None) return ExprKeyword::Path;
  if (k == Keyword::SelfValue || k == Keyword::SelfType || k == Keyword::Crate || k == Keyword::Super) {
    return ExprKeyword::Path;
  }
  if (k == Keyword::True || k == Keyword::False) return ExprKeyword::Lit;
  if (k == Keyword::Underscore) return ExprKeyword::Infer;
  if (k == Keyword::If) return ExprKeyword::If;
  if (k == Keyword::Match) return ExprKeyword::Match;
  if (k == Keyword::Loop || k == Keyword::While || k == Keyword::For) return ExprKeyword::Loop;
  if (k == Keyword::Move || k == Keyword::Static) return ExprKeyword::Closure;
  if (k == Keyword::Unsafe) return ExprKeyword::Unsafe;
  if (k == Keyword::Async) return ExprKeyword::Async;
  if (k == Keyword::Const) return ExprKeyword::Const;
  if (k == Keyword::Return) return ExprKeyword::Return;
  if (k == Keyword::Break) return ExprKeyword::Break;
  if (k == Keyword::Continue) return ExprKeyword::Continue;
  if (k == Keyword::Let) return ExprKeyword::Let;
  if (k == Keyword::Yield || k == Keyword::Become || k == Keyword::Box || k == Keyword::Try) {
    return ExprKeyword::Verbatim;
  }
  return is_reserved(k) ? ExprKeyword::Other : ExprKeyword::Path;
}

// Whether the next token can begin an expression: decides whether the
// operand of `return`, `break`, `yield` and the end of a range is there.
bool expr_can_begin(const ParseStream& input, ExprStructLit sl) {
  const Token* t = input.peek();
  if (t == nullptr) return false;
  switch (t->kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return t->delimiter != Delimiter::Brace || sl == ExprStructLit::Allowed;
    case TokenKind::Ident:
      return expr_keyword_kind(t->keyword) != ExprKeyword::Other;
    case TokenKind::Punct:
      switch (t->punct) {
        case '!':
        case '-':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#':
          return true;
        case ':':
          return input.peek_op(Operator::PathSep);
        case '.':
          return input.peek_op(Operator::DotDot);
        case '\'':
          return input.peek_lifetime();
        default:
          return false;
      }
  }
  return false;
}

// A label ahead: a lifetime and `:` (not `::`).
bool expr_peek_label(const ParseStream& input) {
  return input.peek_lifetime() && input.peek_punct(':', 2) && !input.peek_op(Operator::PathSep, 2);
}

// `{` opens a group and has no punctuation token to look for, but recorded
// as a punctuation it reads as the `{` that was expected.
bool expr_lookahead_brace(Lookahead& lookahead, const ParseStream& input) {
  if (peek_block(input)) return true;
  lookahead.peek_punct('{');
  return false;
}

// Puts the outer attributes built since `attrs` at the front of the
// expression built after them, which then takes their place. A delimited
// node holds only what is inside its group, and raw tokens hold no nodes, so
// these become raw tokens, attributes included.
void expr_attach_attrs(ParseStream& input, ParseStream::Marker attrs, NodeKind verbatim = NodeKind::ExprVerbatim) {
  if (input.built_since(attrs) <= 1) return;
  NodeId e = input.last_built().node();
  const Tree& tree = input.tree();
  if (tree.delimited(e) || tree.is(e, verbatim)) {
    input.finish_raw(attrs, verbatim);
    return;
  }
  NodeKind kind = tree.kind(e);
  input.unwrap_last();
  input.finish(attrs, kind);
}

// One token as a node of `kind` (a literal, `_`).
bool expr_token(ParseStream& input, NodeKind kind) {
  ParseStream::Marker e = input.start();
  input.take();
  input.finish(e, kind);
  return true;
}

// ExprBlock := Label? Block, the label built since `e`.
bool expr_block(ParseStream& input, ParseStream::Marker e) {
  if (!parse_block(input)) return false;
  input.finish(e, NodeKind::ExprBlock);
  return true;
}

// ---- Lists and groups --------------------------------------------------------

// Appends `Expr (`,` Expr)* `,`?` filling the rest of the group.
bool expr_list(ParseStream& content) { return parse_comma_separated(content, parse_expr); }

// CallArgs := `(` (Expr (`,` Expr)* `,`?)? `)`
bool expr_call_args(ParseStream& input) {
  ParseStream::Group args = input.enter_group();
  if (!expr_list(input)) return false;
  input.finish_group(args, NodeKind::CallArgs);
  return true;
}

// IndexArg := `[` Expr `]`
bool expr_index_arg(ParseStream& input) {
  ParseStream::Group arg = input.enter_group();
  if (!parse_expr(input)) return false;
  if (!input.is_empty()) return input.error("unexpected token");
  input.finish_group(arg, NodeKind::IndexArg);
  return true;
}

// ExprParen := `(` Expr `)`;  ExprTuple := `(` (Expr `,` (Expr (`,` Expr)* `,`?)?)? `)`
bool expr_paren_or_tuple(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  NodeKind kind = NodeKind::ExprTuple;
  if (!input.is_empty()) {
    if (!parse_expr(input)) return false;
    if (input.is_empty()) {
      kind = NodeKind::ExprParen;
    } else if (!expect_punct(input, ',') || !expr_list(input)) {
      return false;
    }
  }
  input.finish_group(group, kind);
  return true;
}

// ExprArray := `[` (Expr (`,` Expr)* `,`?)? `]`;  ExprRepeat := `[` Expr `;` Expr `]`
bool expr_array_or_repeat(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  NodeKind kind = NodeKind::ExprArray;
  if (!input.is_empty()) {
    if (!parse_expr(input)) return false;
    if (input.peek_punct(';')) {
      kind = NodeKind::ExprRepeat;
      input.take();
      if (!parse_expr(input)) return false;
      if (!input.is_empty()) return input.error("unexpected token");
    } else if (!input.is_empty() && (!expect_punct(input, ',') || !expr_list(input))) {
      return false;
    }
  }
  input.finish_group(group, kind);
  return true;
}

// ExprGroup := «Expr» (an invisible group, as from `$e:expr`)
bool expr_invisible_group(ParseStream& input) {
  ParseStream::Group group = input.enter_group();
  if (!parse_expr(input)) return false;
  if (!input.is_empty()) return input.error("unexpected token");
  input.finish_group(group, NodeKind::ExprGroup);
  return true;
}

// FieldValue := Attribute* (IDENT | INT) (`:` Expr)?   (shorthand only for IDENT)
bool expr_field_value(ParseStream& content) {
  ParseStream::Marker field = content.start();
  if (!parse_outer_attributes(content)) return false;
  const Token* t = content.peek();
  bool ident = t != nullptr && t->is_ident();
  if (!ident && (t == nullptr || !t->is_literal())) return content.error("expected identifier");
  content.take();
  if (content.peek_punct(':') && !content.peek_op(Operator::PathSep)) {
    content.take();
    if (!parse_expr(content)) return false;
  } else if (!ident) {
    return content.error("expected `:`");
  }
  content.finish(field, NodeKind::FieldValue);
  return true;
}

// FieldValues := `{` (FieldValue `,`)* FieldValue? (`..` Expr?)? `}`
bool expr_field_values(ParseStream& input) {
  ParseStream::Group fields = input.enter_group();
  while (!input.is_empty()) {
    if (input.peek_op(Operator::DotDot)) {
      input.take_op(Operator::DotDot);
      if (input.is_empty()) break;
      if (!parse_expr(input)) return false;
      if (!input.is_empty()) return input.error("unexpected token");
      break;
    }
    if (!expr_field_value(input)) return false;
    if (input.is_empty()) break;
    if (!expect_punct(input, ',')) return false;
  }
  input.finish_group(fields, NodeKind::FieldValues);
  return true;
}

// ---- Paths, macros, struct literals ----------------------------------------

// ExprMacro := Macro, its path built since `e`.
bool expr_macro(ParseStream& input, ParseStream::Marker e) {
  if (!parse_macro_after_path(input, e)) return false;
  input.finish(e, NodeKind::ExprMacro);
  return true;
}

// ExprPath := QSelf? Path;  ExprMacro := Macro;  ExprStruct := QSelf? Path FieldValues
bool expr_path_start(ParseStream& input, ExprStructLit sl) {
  ParseStream::Marker e = input.start();
  if (expr_internal::peek_macro_name(input)) {
    expr_internal::take_single_ident_path(input);
    return expr_macro(input, e);
  }
  if (!parse_qpath(input, PathStyle::Expression)) return false;
  bool plain = input.built_since(e) == 1;
  if (plain && expr_internal::peek_macro_bang(input, 0)) return expr_macro(input, e);
  if (sl == ExprStructLit::Allowed && input.peek_group(Delimiter::Brace)) {
    if (!expr_field_values(input)) return false;
    input.finish(e, NodeKind::ExprStruct);
    return true;
  }
  input.finish(e, NodeKind::ExprPath);
  return true;
}

// ---- Closures ------------------------------------------------------------

// ClosureParam := Attribute* PatNoTopAlt (`:` Type)?
bool expr_closure_param(ParseStream& input) {
  ParseStream::Marker attrs = input.start();
  if (!parse_outer_attributes(input)) return false;
  ParseStream::Marker pat = input.start();
  if (!parse_pat_no_top_alt(input) || !parse_optional_pat_type(input, pat)) return false;
  expr_attach_attrs(input, attrs, NodeKind::PatVerbatim);
  return true;
}

// ClosureParams := `|` (ClosureParam (`,` ClosureParam)* `,`?)? `|` | `||`
bool expr_closure_params(ParseStream& input) {
  ParseStream::Marker params = input.start();
  if (input.peek_op(Operator::OrOr)) {
    input.take_op(Operator::OrOr);
    input.finish(params, NodeKind::ClosureParams);
    return true;
  }
  if (!expect_punct(input, '|')) return false;
  while (!eat_punct(input, '|')) {
    if (!expr_closure_param(input)) return false;
    if (eat_punct(input, ',')) continue;
    Lookahead lookahead(input);
    if (!lookahead.peek_punct('|')) {
      lookahead.peek_punct(',');
      return lookahead.error(input);
    }
  }
  input.finish(params, NodeKind::ClosureParams);
  return true;
}

// ExprClosure := BoundLifetimes? `const`? `static`? `async`? `move`?
//                ClosureParams (`->` Type Block | Expr)
bool expr_closure(ParseStream& input, ExprStructLit sl) {
  ParseStream::Marker e = input.start();
  if (input.peek_keyword(Keyword::For) && !parse_bound_lifetimes(input)) return false;
  eat_keyword(input, Keyword::Const);
  eat_keyword(input, Keyword::Static);
  eat_keyword(input, Keyword::Async);
  eat_keyword(input, Keyword::Move);
  if (!expr_closure_params(input) || !parse_return_type(input)) return false;
  bool typed = input.tree().child_count(input.last_built().node()) != 0;
  if (typed) {
    if (!peek_block(input)) return input.error("expected `{`");
    if (!expr_block(input, input.start())) return false;
  } else if (!expr_assign(input, sl, input.start())) {
    return false;
  }
  input.finish(e, NodeKind::ExprClosure);
  return true;
}

// ---- Block-like expressions ------------------------------------------------

// What each `if` of a ladder adds before the next `if`: `if`, the
// condition, the block, `else`.
constexpr uint32_t kExprIfLinkChildren = 4;

// ExprIf := `if` Expr Block (`else` (ExprIf | ExprBlock))?
// A ladder of `else if`s is read in one loop. Every link adds the same
// children, so where each nested ExprIf starts is known, and they are made
// at the end, innermost first.
bool expr_if(ParseStream& input) {
  ParseStream::Marker first = input.start();
  uint32_t links = 0;
  for (;;) {
    input.take();
    ++links;
    if (!parse_expr_no_struct(input) || !parse_block(input)) return false;
    if (!eat_keyword(input, Keyword::Else)) break;
    Lookahead lookahead(input);
    if (lookahead.peek_keyword(Keyword::If)) continue;
    if (!expr_lookahead_brace(lookahead, input)) return lookahead.error(input);
    if (!expr_block(input, input.start())) return false;
    break;
  }
  while (links-- > 0) input.finish({first.at + links * kExprIfLinkChildren}, NodeKind::ExprIf);
  return true;
}

// ExprWhile := Label? `while` Expr Block;  ExprLoop := Label? `loop` Block
// ExprForLoop := Label? `for` Pat `in` Expr Block
// The label, if any, is built since `e`.
bool expr_loop(ParseStream& input, ParseStream::Marker e) {
  NodeKind kind = NodeKind::ExprLoop;
  if (input.peek_keyword(Keyword::While)) {
    kind = NodeKind::ExprWhile;
    input.take();
    if (!parse_expr_no_struct(input)) return false;
  } else if (input.peek_keyword(Keyword::For)) {
    kind = NodeKind::ExprForLoop;
    input.take();
    if (!parse_pat(input) || !expect_keyword(input, Keyword::In) || !parse_expr_no_struct(input)) return false;
  } else {
    input.take();
  }
  if (!parse_block(input)) return false;
  input.finish(e, kind);
  return true;
}

// Label := Lifetime `:`, then a loop or a block.
bool expr_labeled(ParseStream& input) {
  ParseStream::Marker e = input.start();
  if (!parse_lifetime(input)) return false;
  input.take();
  input.finish(e, NodeKind::Label);
  Lookahead lookahead(input);
  if (lookahead.peek_keyword(Keyword::Loop) || lookahead.peek_keyword(Keyword::While) ||
      lookahead.peek_keyword(Keyword::For)) {
    return expr_loop(input, e);
  }
  if (expr_lookahead_brace(lookahead, input)) return expr_block(input, e);
  return lookahead.error(input);
}

// Arm := Attribute* Pat (`if` Expr)? `=>` Expr `,`?
// The comma may be left out after a block-like body and after the last arm.
bool expr_arm(ParseStream& content) {
  ParseStream::Marker arm = content.start();
  if (!parse_outer_attributes(content) || !parse_pat(content)) return false;
  if (eat_keyword(content, Keyword::If) && !parse_expr(content)) return false;
  if (!expect_op(content, Operator::FatArrow)) return false;
  bool complete = false;
  if (!expr_internal::parse_stmt_expr(content, content.start(), complete)) return false;
  if (!eat_punct(content, ',') && !complete && !content.is_empty()) return content.error("expected `,`");
  content.finish(arm, NodeKind::Arm);
  return true;
}

// ExprMatch := `match` Expr MatchArms;  MatchArms := `{` Attribute*(inner) Arm* `}`
bool expr_match(ParseStream& input) {
  PINFUT_NEST(input);
  ParseStream::Marker e = input.start();
  input.take();
  if (!parse_expr_no_struct(input)) return false;
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  ParseStream::Group arms = input.enter_group();
  if (!parse_inner_attributes(input)) return false;
  while (!input.is_empty()) {
    if (!expr_arm(input)) return false;
  }
  input.finish_group(arms, NodeKind::MatchArms);
  input.finish(e, NodeKind::ExprMatch);
  return true;
}

// `unsafe` Block, `const` Block, `async` `move`? Block.
bool expr_keyword_block(ParseStream& input, NodeKind kind) {
  ParseStream::Marker e = input.start();
  input.take();
  if (kind == NodeKind::ExprAsync) eat_keyword(input, Keyword::Move);
  if (!parse_block(input)) return false;
  input.finish(e, kind);
  return true;
}

// ---- Keyword-led expressions -------------------------------------------------

// ExprReturn := `return` Expr?;  ExprBreak := `break` Lifetime? Expr?;
// ExprContinue := `continue` Lifetime?
bool expr_jump(ParseStream& input, NodeKind kind, ExprStructLit sl) {
  ParseStream::Marker e = input.start();
  input.take();
  if (kind != NodeKind::ExprReturn && input.peek_lifetime() && !parse_lifetime(input)) return false;
  if (kind != NodeKind::ExprContinue && expr_can_begin(input, sl) && !expr_assign(input, sl, input.start())) {
    return false;
  }
  input.finish(e, kind);
  return true;
}

// ExprLet := `let` Pat `=` Expr, the scrutinee binding tighter than `&&` so
// that `let Some(x) = a && b` chains.
bool expr_let(ParseStream& input, ExprStructLit sl) {
  ParseStream::Marker e = input.start();
  input.take();
  if (!parse_pat(input) || !expect_punct(input, '=')) return false;
  ParseStream::Marker scrutinee = input.start();
  if (!expr_unary(input, sl, scrutinee) || !expr_binary_rest(input, scrutinee, ExprPrec::Compare, sl)) return false;
  input.finish(e, NodeKind::ExprLet);
  return true;
}

// Syntax the stable language lacks, held as raw tokens: `yield` Expr?,
// `become` Expr, `box` Expr, `try` Block.
bool expr_verbatim(ParseStream& input, ExprStructLit sl) {
  ParseStream::Marker e = input.start();
  Keyword keyword = input.peek()->keyword;
  input.take();
  if (keyword == Keyword::Try) {
    if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
    input.take();
  } else if (keyword == Keyword::Box) {
    if (!expr_unary(input, sl, input.start())) return false;
  } else if (keyword != Keyword::Yield || expr_can_begin(input, sl)) {
    if (!expr_assign(input, sl, input.start())) return false;
  }
  input.finish_raw(e, NodeKind::ExprVerbatim);
  return true;
}

ExprKeyword expr_classify_ident(const ParseStream& input) {
  const Token& t = *input.peek();
  // `try::f()`: older editions name modules `try`.
  if (t.is(Keyword::Try) && !input.peek_group(Delimiter::Brace, 1)) return ExprKeyword::Path;
  // `for<'a> |x| ...` and `const |x| ...` are closures.
  if (t.is(Keyword::For) && input.peek_punct('<', 1)) return ExprKeyword::Closure;
  if (t.is(Keyword::Const) && !input.peek_group(Delimiter::Brace, 1)) return ExprKeyword::Closure;
  return expr_keyword_kind(t.keyword);
}

// `async` Block is a block, `async` anything else a closure.
bool expr_async(ParseStream& input, ExprStructLit sl) {
  size_t after = input.peek_keyword(Keyword::Move, 1) ? 2 : 1;
  if (peek_block(input, after)) return expr_keyword_block(input, NodeKind::ExprAsync);
  return expr_closure(input, sl);
}

bool expr_ident_start(ParseStream& input, ExprStructLit sl) {
  if (expr_internal::peek_macro_name(input)) return expr_path_start(input, sl);
  switch (expr_classify_ident(input)) {
    case ExprKeyword::Path:
      return expr_path_start(input, sl);
    case ExprKeyword::Lit:
      return expr_token(input, NodeKind::ExprLit);
    case ExprKeyword::Infer:
      return expr_token(input, NodeKind::ExprInfer);
    case ExprKeyword::If:
      return expr_if(input);
    case ExprKeyword::Match:
      return expr_match(input);
    case ExprKeyword::Loop:
      return expr_loop(input, input.start());
    case ExprKeyword::Closure:
      return expr_closure(input, sl);
    case ExprKeyword::Unsafe:
      return expr_keyword_block(input, NodeKind::ExprUnsafe);
    case ExprKeyword::Async:
      return expr_async(input, sl);
    case ExprKeyword::Const:
      return expr_keyword_block(input, NodeKind::ExprConst);
    case ExprKeyword::Return:
      return expr_jump(input, NodeKind::ExprReturn, sl);
    case ExprKeyword::Break:
      return expr_jump(input, NodeKind::ExprBreak, sl);
    case ExprKeyword::Continue:
      return expr_jump(input, NodeKind::ExprContinue, sl);
    case ExprKeyword::Let:
      return expr_let(input, sl);
    case ExprKeyword::Verbatim:
      return expr_verbatim(input, sl);
    case ExprKeyword::Other:
      break;
  }
  return input.error("expected expression");
}

bool expr_delimited(ParseStream& input, Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::Parenthesis:
      return expr_paren_or_tuple(input);
    case Delimiter::Bracket:
      return expr_array_or_repeat(input);
    case Delimiter::Brace:
      return expr_block(input, input.start());
    case Delimiter::None:
      return expr_invisible_group(input);
  }
  return input.error("expected expression");
}

// Primary := literal | path | macro | struct literal | group | closure |
//            labelled loop or block | keyword-led expression
bool expr_primary(ParseStream& input, ExprStructLit sl) {
  const Token* t = input.peek();
  if (t == nullptr) return input.error("expected expression");
  switch (t->kind) {
    case TokenKind::Literal:
      return expr_token(input, NodeKind::ExprLit);
    case TokenKind::Ident:
      return expr_ident_start(input, sl);
    case TokenKind::Group:
      return expr_delimited(input, t->delimiter);
    case TokenKind::Punct:
      if (t->is_punct('|')) return expr_closure(input, sl);
      if (t->is_punct('<') || input.peek_op(Operator::PathSep)) return expr_path_start(input, sl);
      if (expr_peek_label(input)) return expr_labeled(input);
      break;
  }
  return input.error("expected expression");
}

// ---- Postfix -------------------------------------------------------------

// A literal that is a tuple index (or, as `0.1`, two of them).
bool expr_is_index_literal(const ParseStream& input, const Token* t) {
  if (t == nullptr || !t->is_literal()) return false;
  std::string_view text = input.tokens().text(*t);
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// After `.`: `await`, a field (name or tuple index; `x.0.1` arrives as the
// one float literal `0.1` and stays one leaf), or a method call. The
// receiver is built since `e`.
bool expr_dot(ParseStream& input, ParseStream::Marker e) {
  input.take();
  const Token* t = input.peek();
  if (expr_is_index_literal(input, t)) {
    input.take();
    input.finish(e, NodeKind::ExprField);
    return true;
  }
  if (t == nullptr || !t->is_ident()) return input.error("expected identifier or integer");
  bool await = t->is(Keyword::Await);
  input.take();
  bool turbofish = input.peek_op(Operator::PathSep);
  if (await || (!turbofish && !input.peek_group(Delimiter::Parenthesis))) {
    input.finish(e, await ? NodeKind::ExprAwait : NodeKind::ExprField);
    return true;
  }
  if (turbofish) {
    if (!parse_angle_bracketed_args(input)) return false;
    if (!input.peek_group(Delimiter::Parenthesis)) return input.error("expected `(`");
  }
  if (!expr_call_args(input)) return false;
  input.finish(e, NodeKind::ExprMethodCall);
  return true;
}

// Postfix := Primary (`?` | `.` ... | CallArgs | IndexArg)*
// The operand is built since `e`; every link wraps it there.
bool expr_postfix_rest(ParseStream& input, ParseStream::Marker e) {
  for (;;) {
    const Token* t = input.peek();
    if (t == nullptr) return true;
    if (t->is_punct('?')) {
      input.take();
      input.finish(e, NodeKind::ExprTry);
    } else if (t->is_punct('.') && !input.peek_op(Operator::DotDot)) {
      if (!expr_dot(input, e)) return false;
    } else if (t->is_group(Delimiter::Parenthesis)) {
      if (!expr_call_args(input)) return false;
      input.finish(e, NodeKind::ExprCall);
    } else if (t->is_group(Delimiter::Bracket)) {
      if (!expr_index_arg(input)) return false;
      input.finish(e, NodeKind::ExprIndex);
    } else {
      return true;
    }
  }
}

// ---- Prefix, binary, range, assignment -------------------------------------

// ExprRange := Expr? (`..` | `..=`) Expr?  — the operands bind tighter than
// `..`; `..=` needs its end; a `{` ends the range where struct literals are
// not allowed (`for i in 0.. {}`). The start, if any, is built since `range`.
bool expr_range_from(ParseStream& input, ParseStream::Marker range, ExprStructLit sl) {
  bool inclusive = input.peek_op(Operator::DotDotEq);
  input.take_op(inclusive ? Operator::DotDotEq : Operator::DotDot);
  if (inclusive || expr_can_begin(input, sl)) {
    ParseStream::Marker end = input.start();
    if (!expr_unary(input, sl, end) || !expr_binary_rest(input, end, ExprPrec::Or, sl)) return false;
  }
  input.finish(range, NodeKind::ExprRange);
  return true;
}

// `-`, `!`, `*`, `&` `mut`?, `&` `raw` (`const` | `mut`), then the operand.
bool expr_prefix(ParseStream& input, ExprStructLit sl) {
  ParseStream::Marker e = input.start();
  bool ampersand = input.peek_punct('&');
  input.take();
  NodeKind kind = NodeKind::ExprUnary;
  if (ampersand) {
    bool raw = input.peek_keyword(Keyword::Raw) &&
               (input.peek_keyword(Keyword::Const, 1) || input.peek_keyword(Keyword::Mut, 1));
    kind = raw ? NodeKind::ExprRawAddr : NodeKind::ExprReference;
    if (raw) {
      input.take(2);
    } else {
      eat_keyword(input, Keyword::Mut);
    }
  }
  if (!expr_unary(input, sl, input.start())) return false;
  input.finish(e, kind);
  return true;
}

// Unary := Attribute* (`-` | `!` | `*` | `&` `mut`? | `&` `raw` (`const` | `mut`)) Unary
//        | `..` RangeEnd? | Postfix
// Attributes the caller read are built since `attrs`.
bool expr_unary(ParseStream& input, ExprStructLit sl, ParseStream::Marker attrs) {
  PINFUT_NEST(input);
  if (input.peek_punct('#') && !parse_outer_attributes(input)) return false;
  ParseStream::Marker e = input.start();
  const Token* t = input.peek();
  if (t != nullptr && (t->is_punct('-') || t->is_punct('!') || t->is_punct('*') || t->is_punct('&'))) {
    if (!expr_prefix(input, sl)) return false;
  } else if (input.peek_op(Operator::DotDot)) {
    if (!expr_range_from(input, e, sl)) return false;
  } else if (!expr_primary(input, sl) || !expr_postfix_rest(input, e)) {
    return false;
  }
  expr_attach_attrs(input, attrs);
  return true;
}

// The right operand of a binary operator of precedence `prec`, with the
// operators that bind tighter than it.
bool expr_binary_rhs(ParseStream& input, ExprPrec prec, ExprStructLit sl) {
  ParseStream::Marker rhs = input.start();
  if (!expr_unary(input, sl, rhs)) return false;
  ExprBinOp next = expr_peek_binop(input);
  if (next.len == 0 || next.prec <= prec) return true;
  return expr_binary_rest(input, rhs, static_cast<ExprPrec>(static_cast<uint8_t>(prec) + 1), sl);
}

// Binary := Unary (BinOp Unary)*, by precedence climbing; `as` takes a type
// (without `+`); comparisons do not chain. The left operand is built since
// `lhs`, and every operator of at least `min` wraps it there; only a tighter
// operator on the right recurses, so the recursion is as deep as the
// precedence levels, not as long as the chain.
bool expr_binary_rest(ParseStream& input, ParseStream::Marker lhs, ExprPrec min, ExprStructLit sl) {
  bool lhs_compare = false;
  for (;;) {
    ExprBinOp op = expr_peek_binop(input);
    if (op.len == 0 || op.prec < min) return true;
    if (op.prec == ExprPrec::Compare && lhs_compare) return input.error("comparison operators cannot be chained");
    input.take(op.len);
    if (op.prec == ExprPrec::Cast) {
      if (!parse_type(input, false)) return false;
      input.finish(lhs, NodeKind::ExprCast);
    } else {
      if (!expr_binary_rhs(input, op.prec, sl)) return false;
      input.finish(lhs, NodeKind::ExprBinary);
    }
    lhs_compare = op.prec == ExprPrec::Compare;
  }
}

// Everything looser than a prefix operator, after its first operand (built
// since `lhs`): binary operators, then a range, then an assignment
// (right-associative; compound assignment is an ExprBinary).
bool expr_lower_rest(ParseStream& input, ParseStream::Marker lhs, ExprStructLit sl) {
  if (!expr_binary_rest(input, lhs, ExprPrec::Or, sl)) return false;
  if (input.peek_op(Operator::DotDot) && !expr_range_from(input, lhs, sl)) return false;
  size_t assign = expr_peek_assign_op(input);
  if (assign == 0) return true;
  input.take(assign);
  PINFUT_NEST(input);
  if (!expr_assign(input, sl, input.start())) return false;
  input.finish(lhs, assign == 1 ? NodeKind::ExprAssign : NodeKind::ExprBinary);
  return true;
}

bool expr_assign(ParseStream& input, ExprStructLit sl, ParseStream::Marker attrs) {
  return expr_unary(input, sl, attrs) && expr_lower_rest(input, attrs, sl);
}

// Block-like expressions: complete at statement start without `;`.
bool expr_starts_block_like(const ParseStream& input) {
  const Token* t = input.peek();
  if (t == nullptr) return false;
  if (t->is_group(Delimiter::Brace) || expr_peek_label(input)) return true;
  if (t->is(Keyword::If) || t->is(Keyword::Match) || t->is(Keyword::Loop) || t->is(Keyword::While)) return true;
  if (t->is(Keyword::For)) return !input.peek_punct('<', 1);
  if (t->is(Keyword::Unsafe) || t->is(Keyword::Const) || t->is(Keyword::Try)) {
    return input.peek_group(Delimiter::Brace, 1);
  }
  return false;
}

}  // namespace

namespace expr_internal {

bool peek_macro_bang(const ParseStream& input, size_t ahead) {
  return input.peek_punct('!', ahead) && !input.peek_op(Operator::Ne, ahead);
}

bool peek_macro_name(const ParseStream& input, size_t ahead) {
  const Token* t = input.peek(ahead);
  if (t == nullptr || !t->is_ident() || !peek_macro_bang(input, ahead + 1)) return false;
  return !is_reserved(t->keyword) || t->is(Keyword::Try) || t->is(Keyword::Await);
}

bool peek_postfix_continuation(const ParseStream& input) {
  return (input.peek_punct('.') && !input.peek_op(Operator::DotDot)) || input.peek_punct('?');
}

bool is_braced_macro(const Tree& tree, NodeId macro) {
  size_t count = tree.child_count(macro);
  Element body = count > 0 ? tree.child(macro, count - 1) : Element();
  return body.is_token() && tree.token(body.token()).is_group(Delimiter::Brace);
}

void take_single_ident_path(ParseStream& input) {
  // The segment and the path start where the identifier does.
  ParseStream::Marker path = input.start();
  input.take();
  input.finish(path, NodeKind::PathSegment);
  input.finish(path, NodeKind::Path);
}

bool parse_stmt_expr(ParseStream& input, ParseStream::Marker attrs, bool& complete) {
  complete = false;
  // A macro invocation in braces is complete in the same way (`A => m! {}`),
  // and so is an expression fragment that is block-like, as the compiler
  // reads `$e` there.
  bool macro = peek_macro_name(input);
  bool fragment = input.peek_group(Delimiter::None);
  if (!macro && !fragment && !expr_starts_block_like(input)) return expr_assign(input, ExprStructLit::Allowed, attrs);
  ParseStream::Marker e = input.start();
  if (!expr_primary(input, ExprStructLit::Allowed)) return false;
  const Tree& tree = input.tree();
  NodeId made = input.last_built().node();
  bool braced = fragment ? is_block_like_fragment(tree, made)
                         : !macro || is_braced_macro(tree, tree.child(made, 0).node());
  if (braced && !peek_postfix_continuation(input)) {
    expr_attach_attrs(input, attrs);
    complete = true;
    return true;
  }
  return parse_expr_rest(input, attrs, e);
}

bool parse_expr_rest(ParseStream& input, ParseStream::Marker attrs, ParseStream::Marker lhs) {
  if (!expr_postfix_rest(input, lhs)) return false;
  expr_attach_attrs(input, attrs);
  return expr_lower_rest(input, attrs, ExprStructLit::Allowed);
}

}  // namespace expr_internal

bool is_block_like(const Tree& tree, NodeId expr) {
  static constexpr NodeKind kBlockLike[] = {NodeKind::ExprIf,     NodeKind::ExprMatch, NodeKind::ExprBlock,
                                            NodeKind::ExprLoop,   NodeKind::ExprWhile, NodeKind::ExprForLoop,
                                            NodeKind::ExprUnsafe, NodeKind::ExprConst};
  for (NodeKind k : kBlockLike) {
    if (tree.is(expr, k)) return true;
  }
  return false;
}

// Expr := Assign
bool parse_expr(ParseStream& input) { return expr_assign(input, ExprStructLit::Allowed, input.start()); }

bool parse_expr_no_struct(ParseStream& input) { return expr_assign(input, ExprStructLit::Forbidden, input.start()); }

}  // namespace pinfut
