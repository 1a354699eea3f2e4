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
// Left-leaning chains (`a.b.c`, `a + b + c`) are built in loops, but the tree
// they make is as deep as the chain is long, and printing, visiting and
// destroying it recurse. So every kExprChainStep links of a chain take one
// level of the nesting limit, which bounds the depth of every tree the
// parser returns.
#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

constexpr uint32_t kExprChainStep = 16;

enum class StructLit : uint8_t { Allowed, Forbidden };

// Binary operator precedence, tightest last.
enum class Prec : uint8_t { Or = 1, And, Compare, BitOr, BitXor, BitAnd, Shift, Sum, Product, Cast };

struct ExprBinOp {
  Prec prec;
  uint8_t len;  // tokens of the operator
};

Result<Node> expr_assign(ParseStream& input, StructLit sl, std::vector<Node> attrs);
Result<Node> expr_unary(ParseStream& input, StructLit sl, std::vector<Node> attrs);
Result<Node> expr_binary_rest(ParseStream& input, Node lhs, Prec min, StructLit sl, bool lhs_compare = false);
Result<Node> expr_postfix_rest(ParseStream& input, Node e);
Result<Node> expr_lower_rest(ParseStream& input, Node lhs, StructLit sl);

// A node with room for its usual number of children: most nodes are small
// and growing their child list one push at a time costs several moves.
Node expr_node(NodeKind kind, size_t children) {
  Node n(kind);
  n.children.reserve(children);
  return n;
}

// Length of the assignment operator ahead (`=`, `+=`, `<<=`, ...), 0 if none.
size_t expr_peek_assign_op(const ParseStream& input) {
  if (input.peek_op("<<=") || input.peek_op(">>=")) return 3;
  for (const char* op : {"+=", "-=", "*=", "/=", "%=", "^=", "&=", "|="}) {
    if (input.peek_op(op)) return 2;
  }
  if (input.peek_punct('=') && !input.peek_op("==") && !input.peek_op("=>")) return 1;
  return 0;
}

std::optional<ExprBinOp> expr_peek_binop(const ParseStream& input) {
  const TokenTree* t = input.peek();
  if (t == nullptr) return std::nullopt;
  if (t->is_ident("as")) return ExprBinOp{Prec::Cast, 1};
  if (!t->is_punct() || expr_peek_assign_op(input) != 0) return std::nullopt;
  auto two = [&](const char* op, Prec long_prec, Prec short_prec) {
    return input.peek_op(op) ? ExprBinOp{long_prec, 2} : ExprBinOp{short_prec, 1};
  };
  switch (t->punct) {
    case '|':
      return two("||", Prec::Or, Prec::BitOr);
    case '&':
      return two("&&", Prec::And, Prec::BitAnd);
    case '^':
      return ExprBinOp{Prec::BitXor, 1};
    case '=':
    case '!':
      if (input.peek_op("==") || input.peek_op("!=")) return ExprBinOp{Prec::Compare, 2};
      return std::nullopt;
    case '<':
      if (input.peek_op("<<")) return ExprBinOp{Prec::Shift, 2};
      return two("<=", Prec::Compare, Prec::Compare);
    case '>':
      if (input.peek_op(">>")) return ExprBinOp{Prec::Shift, 2};
      return two(">=", Prec::Compare, Prec::Compare);
    case '-':
      if (input.peek_op("->")) return std::nullopt;
      return ExprBinOp{Prec::Sum, 1};
    case '+':
      return ExprBinOp{Prec::Sum, 1};
    case '*':
    case '/':
    case '%':
      return ExprBinOp{Prec::Product, 1};
    default:
      return std::nullopt;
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

struct ExprKeywordEntry {
  std::string_view text;
  ExprKeyword kind;
};

// The keywords that begin expressions, sorted for binary search.
constexpr std::array<ExprKeywordEntry, 25> kExprKeywords = {{
    {"Self", ExprKeyword::Path},       {"_", ExprKeyword::Infer},         {"async", ExprKeyword::Async},
    {"become", ExprKeyword::Verbatim}, {"box", ExprKeyword::Verbatim},    {"break", ExprKeyword::Break},
    {"const", ExprKeyword::Const},     {"continue", ExprKeyword::Continue}, {"crate", ExprKeyword::Path},
    {"false", ExprKeyword::Lit},       {"for", ExprKeyword::Loop},        {"if", ExprKeyword::If},
    {"let", ExprKeyword::Let},         {"loop", ExprKeyword::Loop},       {"match", ExprKeyword::Match},
    {"move", ExprKeyword::Closure},    {"return", ExprKeyword::Return},   {"self", ExprKeyword::Path},
    {"static", ExprKeyword::Closure},  {"super", ExprKeyword::Path},      {"true", ExprKeyword::Lit},
    {"try", ExprKeyword::Verbatim},    {"unsafe", ExprKeyword::Unsafe},   {"while", ExprKeyword::Loop},
    {"yield", ExprKeyword::Verbatim},
}};

static_assert(std::is_sorted(kExprKeywords.begin(), kExprKeywords.end(),
                             [](const ExprKeywordEntry& a, const ExprKeywordEntry& b) { return a.text < b.text; }));

const ExprKeywordEntry* expr_find_keyword(std::string_view text) {
  auto it = std::lower_bound(kExprKeywords.begin(), kExprKeywords.end(), text,
                             [](const ExprKeywordEntry& e, std::string_view t) { return e.text < t; });
  return it != kExprKeywords.end() && it->text == text ? &*it : nullptr;
}

// Whether the next token can begin an expression: decides whether the
// operand of `return`, `break`, `yield` and the end of a range is there.
bool expr_can_begin(const ParseStream& input, StructLit sl) {
  const TokenTree* t = input.peek();
  if (t == nullptr) return false;
  switch (t->kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return t->delimiter != Delimiter::Brace || sl == StructLit::Allowed;
    case TokenKind::Ident:
      return t->raw || expr_find_keyword(t->text) != nullptr || !is_keyword(t->text);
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
          return input.peek_op("::");
        case '.':
          return input.peek_op("..");
        case '\'':
          return input.peek_lifetime();
        default:
          return false;
      }
  }
  return false;
}

// Appends the tokens of `node` to `into` as leaves.
void expr_push_flat(Node& into, const Node& node) {
  TokenStream tokens;
  to_tokens(node, tokens);
  for (TokenTree& t : tokens) into.push(std::move(t));
}

// Puts outer attributes at the front of an expression. A delimited node
// holds only what is inside its group, and raw tokens hold no nodes, so
// these become raw tokens, attributes included.
Node expr_with_attrs(Node e, std::vector<Node> attrs, NodeKind verbatim = NodeKind::ExprVerbatim) {
  if (attrs.empty()) return e;
  if (e.delimited || e.is(verbatim)) {
    Node raw(verbatim);
    for (const Node& attr : attrs) expr_push_flat(raw, attr);
    expr_push_flat(raw, e);
    return raw;
  }
  e.children.insert(e.children.begin(), std::make_move_iterator(attrs.begin()), std::make_move_iterator(attrs.end()));
  return e;
}

Result<std::vector<Node>> expr_outer_attrs(ParseStream& input) {
  Node scratch;
  if (input.peek_punct('#')) PINFUT_CHECK(parse_outer_attributes(input, scratch));
  return std::move(scratch.children);
}

Result<Node> expr_block(ParseStream& input, std::optional<Node> label) {
  Node e(NodeKind::ExprBlock);
  if (label) e.push(std::move(*label));
  PINFUT_TRY(Node block, parse_block(input));
  e.push(std::move(block));
  return e;
}

// ---- Lists and groups --------------------------------------------------------

// Appends `Expr (`,` Expr)* `,`?` filling the rest of `content`.
Result<Ok> expr_list(ParseStream& content, Node& into) {
  while (!content.is_empty()) {
    PINFUT_TRY(Node e, parse_expr(content));
    into.push(std::move(e));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', into));
  }
  return Ok{};
}

// CallArgs := `(` (Expr (`,` Expr)* `,`?)? `)`
Result<Node> expr_call_args(ParseStream& input) {
  const TokenTree& group = input.advance();
  Node args = Node::group(NodeKind::CallArgs, Delimiter::Parenthesis, group.span);
  ParseStream content = input.enter_group(group);
  PINFUT_CHECK(expr_list(content, args));
  return args;
}

// ExprParen := `(` Expr `)`;  ExprTuple := `(` (Expr `,` (Expr (`,` Expr)* `,`?)?)? `)`
Result<Node> expr_paren_or_tuple(ParseStream& input) {
  const TokenTree& group = input.advance();
  Node e = Node::group(NodeKind::ExprTuple, Delimiter::Parenthesis, group.span);
  ParseStream content = input.enter_group(group);
  if (content.is_empty()) return e;
  PINFUT_TRY(Node first, parse_expr(content));
  e.push(std::move(first));
  if (content.is_empty()) {
    e.kind = NodeKind::ExprParen;
    return e;
  }
  PINFUT_CHECK(expect_punct(content, ',', e));
  PINFUT_CHECK(expr_list(content, e));
  return e;
}

// ExprArray := `[` (Expr (`,` Expr)* `,`?)? `]`;  ExprRepeat := `[` Expr `;` Expr `]`
Result<Node> expr_array_or_repeat(ParseStream& input) {
  const TokenTree& group = input.advance();
  Node e = Node::group(NodeKind::ExprArray, Delimiter::Bracket, group.span);
  ParseStream content = input.enter_group(group);
  if (content.is_empty()) return e;
  PINFUT_TRY(Node first, parse_expr(content));
  e.push(std::move(first));
  if (content.peek_punct(';')) {
    e.kind = NodeKind::ExprRepeat;
    e.push(content.take());
    PINFUT_TRY(Node len, parse_expr(content));
    e.push(std::move(len));
    if (!content.is_empty()) return content.error("unexpected token");
    return e;
  }
  if (content.is_empty()) return e;
  PINFUT_CHECK(expect_punct(content, ',', e));
  PINFUT_CHECK(expr_list(content, e));
  return e;
}

// ExprGroup := «Expr» (an invisible group, as from `$e:expr`)
Result<Node> expr_invisible_group(ParseStream& input) {
  const TokenTree& group = input.advance();
  Node e = Node::group(NodeKind::ExprGroup, Delimiter::None, group.span);
  ParseStream content = input.enter_group(group);
  PINFUT_TRY(Node inner, parse_expr(content));
  if (!content.is_empty()) return content.error("unexpected token");
  e.push(std::move(inner));
  return e;
}

// FieldValue := Attribute* (IDENT | INT) (`:` Expr)?   (shorthand only for IDENT)
Result<Node> expr_field_value(ParseStream& content) {
  Node field(NodeKind::FieldValue);
  PINFUT_CHECK(parse_outer_attributes(content, field));
  const TokenTree* t = content.peek();
  bool ident = t != nullptr && t->is_ident();
  if (!ident && (t == nullptr || !t->is_literal())) return content.error("expected identifier");
  field.push(content.take());
  if (content.peek_punct(':') && !content.peek_op("::")) {
    field.push(content.take());
    PINFUT_TRY(Node value, parse_expr(content));
    field.push(std::move(value));
  } else if (!ident) {
    return content.error("expected `:`");
  }
  return field;
}

// FieldValues := `{` (FieldValue `,`)* FieldValue? (`..` Expr?)? `}`
Result<Node> expr_field_values(ParseStream& input) {
  const TokenTree& group = input.advance();
  Node fields = Node::group(NodeKind::FieldValues, Delimiter::Brace, group.span);
  ParseStream content = input.enter_group(group);
  while (!content.is_empty()) {
    if (content.peek_op("..")) {
      content.take_into(fields, 2);
      if (content.is_empty()) break;
      PINFUT_TRY(Node base, parse_expr(content));
      fields.push(std::move(base));
      if (!content.is_empty()) return content.error("unexpected token");
      break;
    }
    PINFUT_TRY(Node field, expr_field_value(content));
    fields.push(std::move(field));
    if (content.is_empty()) break;
    PINFUT_CHECK(expect_punct(content, ',', fields));
  }
  return fields;
}

// ---- Paths, macros, struct literals ----------------------------------------

// ExprPath := QSelf? Path;  ExprMacro := Macro;  ExprStruct := QSelf? Path FieldValues
Result<Node> expr_path_start(ParseStream& input, StructLit sl) {
  if (expr_internal::peek_macro_name(input)) {
    Node path = expr_internal::single_ident_path(input.take());
    PINFUT_TRY(Node mac, parse_macro_after_path(input, std::move(path)));
    Node e(NodeKind::ExprMacro);
    e.push(std::move(mac));
    return e;
  }
  Node e(NodeKind::ExprPath);
  PINFUT_CHECK(parse_qpath(input, PathStyle::Expression, e));
  bool plain = e.children.size() == 1;
  if (plain && expr_internal::peek_macro_bang(input, 0)) {
    PINFUT_TRY(Node mac, parse_macro_after_path(input, std::move(e.children[0])));
    Node m(NodeKind::ExprMacro);
    m.push(std::move(mac));
    return m;
  }
  if (sl == StructLit::Allowed && input.peek_group(Delimiter::Brace)) {
    e.kind = NodeKind::ExprStruct;
    PINFUT_TRY(Node fields, expr_field_values(input));
    e.push(std::move(fields));
  }
  return e;
}

// ---- Closures ------------------------------------------------------------

// ClosureParam := Attribute* PatNoTopAlt (`:` Type)?
Result<Node> expr_closure_param(ParseStream& input) {
  PINFUT_TRY(std::vector<Node> attrs, expr_outer_attrs(input));
  PINFUT_TRY(Node bare, parse_pat_no_top_alt(input));
  PINFUT_TRY(Node pat, parse_optional_pat_type(input, std::move(bare)));
  return expr_with_attrs(std::move(pat), std::move(attrs), NodeKind::PatVerbatim);
}

// ClosureParams := `|` (ClosureParam (`,` ClosureParam)* `,`?)? `|` | `||`
Result<Node> expr_closure_params(ParseStream& input) {
  Node params(NodeKind::ClosureParams);
  if (input.peek_op("||")) {
    input.take_into(params, 2);
    return params;
  }
  PINFUT_CHECK(expect_punct(input, '|', params));
  while (!eat_punct(input, '|', params)) {
    PINFUT_TRY(Node param, expr_closure_param(input));
    params.push(std::move(param));
    if (eat_punct(input, ',', params)) continue;
    Lookahead lookahead(input);
    if (!lookahead.peek_punct('|')) {
      lookahead.peek_punct(',');
      return lookahead.error();
    }
  }
  return params;
}

// ExprClosure := BoundLifetimes? `const`? `static`? `async`? `move`?
//                ClosureParams (`->` Type Block | Expr)
Result<Node> expr_closure(ParseStream& input, StructLit sl) {
  Node e(NodeKind::ExprClosure);
  if (input.peek_ident("for")) {
    PINFUT_TRY(Node binder, parse_bound_lifetimes(input));
    e.push(std::move(binder));
  }
  for (const char* kw : {"const", "static", "async", "move"}) eat_keyword(input, kw, e);
  PINFUT_TRY(Node params, expr_closure_params(input));
  e.push(std::move(params));
  PINFUT_TRY(Node ret, parse_return_type(input));
  bool typed = !ret.empty();
  e.push(std::move(ret));
  if (typed) {
    if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
    PINFUT_TRY(Node body, expr_block(input, std::nullopt));
    e.push(std::move(body));
    return e;
  }
  PINFUT_TRY(Node body, expr_assign(input, sl, {}));
  e.push(std::move(body));
  return e;
}

// ---- Block-like expressions ------------------------------------------------

// ExprIf := `if` Expr Block (`else` (ExprIf | ExprBlock))?
Result<Node> expr_if(ParseStream& input) {
  Node e = expr_node(NodeKind::ExprIf, 5);
  e.push(input.take());
  PINFUT_TRY(Node cond, parse_expr_no_struct(input));
  e.push(std::move(cond));
  PINFUT_TRY(Node then, parse_block(input));
  e.push(std::move(then));
  if (!eat_keyword(input, "else", e)) return e;
  Lookahead lookahead(input);
  if (lookahead.peek_ident("if")) {
    PINFUT_NEST(input);
    PINFUT_TRY(Node chained, expr_if(input));
    e.push(std::move(chained));
    return e;
  }
  if (!lookahead.peek(input.peek_group(Delimiter::Brace), "`{`")) return lookahead.error();
  PINFUT_TRY(Node otherwise, expr_block(input, std::nullopt));
  e.push(std::move(otherwise));
  return e;
}

// ExprWhile := Label? `while` Expr Block;  ExprLoop := Label? `loop` Block
// ExprForLoop := Label? `for` Pat `in` Expr Block
Result<Node> expr_loop(ParseStream& input, std::optional<Node> label) {
  Node e(NodeKind::ExprLoop);
  if (label) e.push(std::move(*label));
  if (input.peek_ident("while")) {
    e.kind = NodeKind::ExprWhile;
    e.push(input.take());
    PINFUT_TRY(Node cond, parse_expr_no_struct(input));
    e.push(std::move(cond));
  } else if (input.peek_ident("for")) {
    e.kind = NodeKind::ExprForLoop;
    e.push(input.take());
    PINFUT_TRY(Node pat, parse_pat(input));
    e.push(std::move(pat));
    PINFUT_CHECK(expect_keyword(input, "in", e));
    PINFUT_TRY(Node iter, parse_expr_no_struct(input));
    e.push(std::move(iter));
  } else {
    e.push(input.take());
  }
  PINFUT_TRY(Node body, parse_block(input));
  e.push(std::move(body));
  return e;
}

// Label := Lifetime `:`, then a loop or a block.
Result<Node> expr_labeled(ParseStream& input) {
  Node label(NodeKind::Label);
  PINFUT_TRY(Node lifetime, parse_lifetime(input));
  label.push(std::move(lifetime));
  label.push(input.take());
  Lookahead lookahead(input);
  if (lookahead.peek_ident("loop") || lookahead.peek_ident("while") || lookahead.peek_ident("for")) {
    return expr_loop(input, std::move(label));
  }
  if (lookahead.peek(input.peek_group(Delimiter::Brace), "`{`")) return expr_block(input, std::move(label));
  return lookahead.error();
}

// Arm := Attribute* Pat (`if` Expr)? `=>` Expr `,`?
// The comma may be left out after a block-like body and after the last arm.
Result<Node> expr_arm(ParseStream& content) {
  Node arm(NodeKind::Arm);
  PINFUT_CHECK(parse_outer_attributes(content, arm));
  PINFUT_TRY(Node pat, parse_pat(content));
  arm.push(std::move(pat));
  if (eat_keyword(content, "if", arm)) {
    PINFUT_TRY(Node guard, parse_expr(content));
    arm.push(std::move(guard));
  }
  PINFUT_CHECK(expect_op(content, "=>", arm));
  PINFUT_TRY(expr_internal::StmtExpr body, expr_internal::parse_stmt_expr(content, {}));
  arm.push(std::move(body.expr));
  if (!eat_punct(content, ',', arm) && !body.complete && !content.is_empty()) return content.error("expected `,`");
  return arm;
}

// ExprMatch := `match` Expr MatchArms;  MatchArms := `{` Attribute*(inner) Arm* `}`
Result<Node> expr_match(ParseStream& input) {
  PINFUT_NEST(input);
  Node e(NodeKind::ExprMatch);
  e.push(input.take());
  PINFUT_TRY(Node scrutinee, parse_expr_no_struct(input));
  e.push(std::move(scrutinee));
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  const TokenTree& group = input.advance();
  Node arms = Node::group(NodeKind::MatchArms, Delimiter::Brace, group.span);
  ParseStream content = input.enter_group(group);
  PINFUT_CHECK(parse_inner_attributes(content, arms));
  while (!content.is_empty()) {
    PINFUT_TRY(Node arm, expr_arm(content));
    arms.push(std::move(arm));
  }
  e.push(std::move(arms));
  return e;
}

// `unsafe` Block, `const` Block, `async` `move`? Block.
Result<Node> expr_keyword_block(ParseStream& input, NodeKind kind) {
  Node e(kind);
  e.push(input.take());
  if (kind == NodeKind::ExprAsync) eat_keyword(input, "move", e);
  PINFUT_TRY(Node block, parse_block(input));
  e.push(std::move(block));
  return e;
}

// ---- Keyword-led expressions -------------------------------------------------

// ExprReturn := `return` Expr?;  ExprBreak := `break` Lifetime? Expr?;
// ExprContinue := `continue` Lifetime?
Result<Node> expr_jump(ParseStream& input, NodeKind kind, StructLit sl) {
  Node e(kind);
  e.push(input.take());
  if (kind != NodeKind::ExprReturn && input.peek_lifetime()) {
    PINFUT_TRY(Node label, parse_lifetime(input));
    e.push(std::move(label));
  }
  if (kind != NodeKind::ExprContinue && expr_can_begin(input, sl)) {
    PINFUT_TRY(Node value, expr_assign(input, sl, {}));
    e.push(std::move(value));
  }
  return e;
}

// ExprLet := `let` Pat `=` Expr, the scrutinee binding tighter than `&&` so
// that `let Some(x) = a && b` chains.
Result<Node> expr_let(ParseStream& input, StructLit sl) {
  Node e = expr_node(NodeKind::ExprLet, 4);
  e.push(input.take());
  PINFUT_TRY(Node pat, parse_pat(input));
  e.push(std::move(pat));
  PINFUT_CHECK(expect_punct(input, '=', e));
  PINFUT_TRY(Node operand, expr_unary(input, sl, {}));
  PINFUT_TRY(Node scrutinee, expr_binary_rest(input, std::move(operand), Prec::Compare, sl));
  e.push(std::move(scrutinee));
  return e;
}

// Syntax the stable language lacks, held as raw tokens: `yield` Expr?,
// `become` Expr, `box` Expr, `try` Block.
Result<Node> expr_verbatim(ParseStream& input, StructLit sl) {
  Node e(NodeKind::ExprVerbatim);
  const TokenTree& keyword = input.advance();
  e.push(keyword);
  if (keyword.is_ident("try")) {
    if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
    e.push(input.take());
    return e;
  }
  if (keyword.is_ident("box")) {
    PINFUT_TRY(Node operand, expr_unary(input, sl, {}));
    expr_push_flat(e, operand);
    return e;
  }
  if (keyword.is_ident("yield") && !expr_can_begin(input, sl)) return e;
  PINFUT_TRY(Node value, expr_assign(input, sl, {}));
  expr_push_flat(e, value);
  return e;
}

ExprKeyword expr_classify_ident(const ParseStream& input) {
  const TokenTree& t = *input.peek();
  if (t.raw) return ExprKeyword::Path;
  const ExprKeywordEntry* keyword = expr_find_keyword(t.text);
  if (keyword == nullptr) return is_keyword(t.text) ? ExprKeyword::Other : ExprKeyword::Path;
  // `try::f()`: older editions name modules `try`.
  if (t.text == "try" && !input.peek_group(Delimiter::Brace, 1)) return ExprKeyword::Path;
  // `for<'a> |x| ...` and `const |x| ...` are closures.
  if (keyword->kind == ExprKeyword::Loop && t.text == "for" && input.peek_punct('<', 1)) return ExprKeyword::Closure;
  if (keyword->kind == ExprKeyword::Const && !input.peek_group(Delimiter::Brace, 1)) return ExprKeyword::Closure;
  return keyword->kind;
}

Result<Node> expr_ident_start(ParseStream& input, StructLit sl) {
  if (expr_internal::peek_macro_name(input)) return expr_path_start(input, sl);
  switch (expr_classify_ident(input)) {
    case ExprKeyword::Path:
      return expr_path_start(input, sl);
    case ExprKeyword::Lit:
    case ExprKeyword::Infer: {
      Node e(input.peek_ident("_") ? NodeKind::ExprInfer : NodeKind::ExprLit);
      e.push(input.take());
      return e;
    }
    case ExprKeyword::If:
      return expr_if(input);
    case ExprKeyword::Match:
      return expr_match(input);
    case ExprKeyword::Loop:
      return expr_loop(input, std::nullopt);
    case ExprKeyword::Closure:
      return expr_closure(input, sl);
    case ExprKeyword::Unsafe:
      return expr_keyword_block(input, NodeKind::ExprUnsafe);
    case ExprKeyword::Async: {
      size_t after = input.peek_ident("move", 1) ? 2 : 1;
      if (input.peek_group(Delimiter::Brace, after)) return expr_keyword_block(input, NodeKind::ExprAsync);
      return expr_closure(input, sl);
    }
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

// Primary := literal | path | macro | struct literal | group | closure |
//            labelled loop or block | keyword-led expression
Result<Node> expr_primary(ParseStream& input, StructLit sl) {
  const TokenTree* t = input.peek();
  if (t == nullptr) return input.error("expected expression");
  switch (t->kind) {
    case TokenKind::Literal: {
      Node e(NodeKind::ExprLit);
      e.push(input.take());
      return e;
    }
    case TokenKind::Ident:
      return expr_ident_start(input, sl);
    case TokenKind::Group:
      switch (t->delimiter) {
        case Delimiter::Parenthesis:
          return expr_paren_or_tuple(input);
        case Delimiter::Bracket:
          return expr_array_or_repeat(input);
        case Delimiter::Brace:
          return expr_block(input, std::nullopt);
        case Delimiter::None:
          return expr_invisible_group(input);
      }
      break;
    case TokenKind::Punct:
      if (t->is_punct('|')) return expr_closure(input, sl);
      if (t->is_punct('<') || input.peek_op("::")) return expr_path_start(input, sl);
      if (input.peek_lifetime() && input.peek_punct(':', 2) && !input.peek_op("::", 2)) return expr_labeled(input);
      break;
  }
  return input.error("expected expression");
}

// ---- Postfix -------------------------------------------------------------

// After `.`: `await`, a field (name or tuple index; `x.0.1` arrives as the
// one float literal `0.1` and stays one leaf), or a method call.
Result<Node> expr_dot(ParseStream& input, Node receiver) {
  Node e = expr_node(NodeKind::ExprField, 4);
  e.push(std::move(receiver));
  e.push(input.take());
  const TokenTree* t = input.peek();
  if (t != nullptr && t->is_literal() && !t->text.empty() && std::isdigit(static_cast<unsigned char>(t->text[0]))) {
    e.push(input.take());
    return e;
  }
  if (t == nullptr || !t->is_ident()) return input.error("expected identifier or integer");
  if (t->is_ident("await")) e.kind = NodeKind::ExprAwait;
  e.push(input.take());
  if (e.is(NodeKind::ExprAwait) || (!input.peek_op("::") && !input.peek_group(Delimiter::Parenthesis))) return e;
  e.kind = NodeKind::ExprMethodCall;
  if (input.peek_op("::")) {
    PINFUT_TRY(Node turbofish, parse_angle_bracketed_args(input));
    e.push(std::move(turbofish));
    if (!input.peek_group(Delimiter::Parenthesis)) return input.error("expected `(`");
  }
  PINFUT_TRY(Node args, expr_call_args(input));
  e.push(std::move(args));
  return e;
}

// Postfix := Primary (`?` | `.` ... | CallArgs | IndexArg)*
Result<Node> expr_postfix_rest(ParseStream& input, Node e) {
  for (uint32_t links = 0;; ++links) {
    if (links == kExprChainStep) {
      PINFUT_NEST(input);
      return expr_postfix_rest(input, std::move(e));
    }
    const TokenTree* t = input.peek();
    if (t == nullptr) return e;
    if (t->is_punct('?')) {
      Node wrapped = expr_node(NodeKind::ExprTry, 2);
      wrapped.push(std::move(e));
      wrapped.push(input.take());
      e = std::move(wrapped);
    } else if (t->is_punct('.') && !input.peek_op("..")) {
      PINFUT_TRY(e, expr_dot(input, std::move(e)));
    } else if (t->is_group(Delimiter::Parenthesis)) {
      Node call = expr_node(NodeKind::ExprCall, 2);
      call.push(std::move(e));
      PINFUT_TRY(Node args, expr_call_args(input));
      call.push(std::move(args));
      e = std::move(call);
    } else if (t->is_group(Delimiter::Bracket)) {
      Node index = expr_node(NodeKind::ExprIndex, 2);
      index.push(std::move(e));
      const TokenTree& group = input.advance();
      Node arg = Node::group(NodeKind::IndexArg, Delimiter::Bracket, group.span);
      ParseStream content = input.enter_group(group);
      PINFUT_TRY(Node i, parse_expr(content));
      if (!content.is_empty()) return content.error("unexpected token");
      arg.push(std::move(i));
      index.push(std::move(arg));
      e = std::move(index);
    } else {
      return e;
    }
  }
}

// ---- Prefix, binary, range, assignment -------------------------------------

// ExprRange := Expr? (`..` | `..=`) Expr?  — the operands bind tighter than
// `..`; `..=` needs its end; a `{` ends the range where struct literals are
// not allowed (`for i in 0.. {}`).
Result<Node> expr_range_from(ParseStream& input, std::optional<Node> start, StructLit sl) {
  Node e = expr_node(NodeKind::ExprRange, 4);
  if (start) e.push(std::move(*start));
  bool inclusive = input.peek_op("..=");
  input.take_into(e, inclusive ? 3 : 2);
  if (inclusive || expr_can_begin(input, sl)) {
    PINFUT_TRY(Node end, expr_unary(input, sl, {}));
    PINFUT_TRY(end, expr_binary_rest(input, std::move(end), Prec::Or, sl));
    e.push(std::move(end));
  }
  return e;
}

// Unary := Attribute* (`-` | `!` | `*` | `&` `mut`? | `&` `raw` (`const` | `mut`)) Unary
//        | `..` RangeEnd? | Postfix
Result<Node> expr_unary(ParseStream& input, StructLit sl, std::vector<Node> attrs) {
  PINFUT_NEST(input);
  if (input.peek_punct('#')) {
    PINFUT_TRY(std::vector<Node> more, expr_outer_attrs(input));
    for (Node& attr : more) attrs.push_back(std::move(attr));
  }
  const TokenTree* t = input.peek();
  if (t != nullptr && (t->is_punct('-') || t->is_punct('!') || t->is_punct('*') || t->is_punct('&'))) {
    Node e = expr_node(NodeKind::ExprUnary, 3);
    e.push(input.take());
    if (t->is_punct('&')) {
      bool raw = input.peek_ident("raw") && (input.peek_ident("const", 1) || input.peek_ident("mut", 1));
      e.kind = raw ? NodeKind::ExprRawAddr : NodeKind::ExprReference;
      if (raw) input.take_into(e, 2);
      if (!raw) eat_keyword(input, "mut", e);
    }
    PINFUT_TRY(Node operand, expr_unary(input, sl, {}));
    e.push(std::move(operand));
    return expr_with_attrs(std::move(e), std::move(attrs));
  }
  if (input.peek_op("..")) {
    PINFUT_TRY(Node range, expr_range_from(input, std::nullopt, sl));
    return expr_with_attrs(std::move(range), std::move(attrs));
  }
  PINFUT_TRY(Node primary, expr_primary(input, sl));
  PINFUT_TRY(Node e, expr_postfix_rest(input, std::move(primary)));
  return expr_with_attrs(std::move(e), std::move(attrs));
}

// Binary := Unary (BinOp Unary)*, by precedence climbing; `as` takes a type
// (without `+`); comparisons do not chain.
Result<Node> expr_binary_rest(ParseStream& input, Node lhs, Prec min, StructLit sl, bool lhs_compare) {
  for (uint32_t links = 0;; ++links) {
    if (links == kExprChainStep) {
      PINFUT_NEST(input);
      return expr_binary_rest(input, std::move(lhs), min, sl, lhs_compare);
    }
    std::optional<ExprBinOp> op = expr_peek_binop(input);
    if (!op || op->prec < min) return lhs;
    if (op->prec == Prec::Compare && lhs_compare) return input.error("comparison operators cannot be chained");
    Node e = expr_node(op->prec == Prec::Cast ? NodeKind::ExprCast : NodeKind::ExprBinary, 2 + op->len);
    e.push(std::move(lhs));
    input.take_into(e, op->len);
    if (op->prec == Prec::Cast) {
      PINFUT_TRY(Node ty, parse_type(input, false));
      e.push(std::move(ty));
    } else {
      PINFUT_TRY(Node rhs, expr_unary(input, sl, {}));
      std::optional<ExprBinOp> next = expr_peek_binop(input);
      if (next && next->prec > op->prec) {
        PINFUT_TRY(rhs, expr_binary_rest(input, std::move(rhs), static_cast<Prec>(static_cast<uint8_t>(op->prec) + 1), sl));
      }
      e.push(std::move(rhs));
    }
    lhs_compare = op->prec == Prec::Compare;
    lhs = std::move(e);
  }
}

// Everything looser than a prefix operator, after its first operand:
// binary operators, then a range, then an assignment (right-associative;
// compound assignment is an ExprBinary).
Result<Node> expr_lower_rest(ParseStream& input, Node lhs, StructLit sl) {
  PINFUT_TRY(Node e, expr_binary_rest(input, std::move(lhs), Prec::Or, sl));
  if (input.peek_op("..")) {
    PINFUT_TRY(e, expr_range_from(input, std::move(e), sl));
  }
  size_t assign = expr_peek_assign_op(input);
  if (assign == 0) return e;
  Node a = expr_node(assign == 1 ? NodeKind::ExprAssign : NodeKind::ExprBinary, 2 + assign);
  a.push(std::move(e));
  input.take_into(a, assign);
  PINFUT_NEST(input);
  PINFUT_TRY(Node rhs, expr_assign(input, sl, {}));
  a.push(std::move(rhs));
  return a;
}

Result<Node> expr_assign(ParseStream& input, StructLit sl, std::vector<Node> attrs) {
  PINFUT_TRY(Node lhs, expr_unary(input, sl, std::move(attrs)));
  return expr_lower_rest(input, std::move(lhs), sl);
}

// Block-like expressions: complete at statement start without `;`.
bool expr_starts_block_like(const ParseStream& input) {
  const TokenTree* t = input.peek();
  if (t == nullptr) return false;
  if (t->is_group(Delimiter::Brace)) return true;
  if (input.peek_lifetime() && input.peek_punct(':', 2) && !input.peek_op("::", 2)) return true;
  if (!t->is_ident() || t->raw) return false;
  if (t->text == "if" || t->text == "match" || t->text == "loop" || t->text == "while") return true;
  if (t->text == "for") return !input.peek_punct('<', 1);
  if (t->text == "unsafe" || t->text == "const" || t->text == "try") return input.peek_group(Delimiter::Brace, 1);
  return false;
}

}  // namespace

namespace expr_internal {

bool peek_macro_bang(const ParseStream& input, size_t ahead) {
  return input.peek_punct('!', ahead) && !input.peek_op("!=", ahead);
}

bool peek_macro_name(const ParseStream& input, size_t ahead) {
  const TokenTree* t = input.peek(ahead);
  if (t == nullptr || !t->is_ident() || !peek_macro_bang(input, ahead + 1)) return false;
  return t->raw || !is_keyword(t->text) || t->text == "try" || t->text == "await";
}

Node single_ident_path(Node name) {
  Node segment(NodeKind::PathSegment);
  segment.push(std::move(name));
  Node path(NodeKind::Path);
  path.push(std::move(segment));
  return path;
}

Result<StmtExpr> parse_stmt_expr(ParseStream& input, std::vector<Node> attrs) {
  // A macro invocation in braces is complete in the same way (`A => m! {}`).
  bool macro = peek_macro_name(input);
  if (!macro && !expr_starts_block_like(input)) {
    PINFUT_TRY(Node e, expr_assign(input, StructLit::Allowed, std::move(attrs)));
    return StmtExpr{std::move(e), false};
  }
  PINFUT_TRY(Node e, expr_primary(input, StructLit::Allowed));
  bool complete = !macro || e.children[0].children.back().token.is_group(Delimiter::Brace);
  bool continued = (input.peek_punct('.') && !input.peek_op("..")) || input.peek_punct('?');
  if (complete && !continued) return StmtExpr{expr_with_attrs(std::move(e), std::move(attrs)), true};
  PINFUT_TRY(Node full, parse_expr_rest(input, std::move(e), std::move(attrs)));
  return StmtExpr{std::move(full), false};
}

Result<Node> parse_expr_rest(ParseStream& input, Node lhs, std::vector<Node> attrs) {
  PINFUT_TRY(Node e, expr_postfix_rest(input, std::move(lhs)));
  return expr_lower_rest(input, expr_with_attrs(std::move(e), std::move(attrs)), StructLit::Allowed);
}

}  // namespace expr_internal

// Expr := Assign
Result<Node> parse_expr(ParseStream& input) { return expr_assign(input, StructLit::Allowed, {}); }

Result<Node> parse_expr_no_struct(ParseStream& input) { return expr_assign(input, StructLit::Forbidden, {}); }

}  // namespace pinfut
