// Blocks and statements.
//
// A statement is told apart by looking past its outer attributes without
// consuming them: an item keyword hands the whole statement (attributes
// included) to the item parser; `let` is a local; `path !` is a macro
// invocation; anything else is an expression statement. Only a macro's
// path is read on a fork, and it is short, so no statement is read twice.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"

namespace pinfut {
namespace {

// The offset of the first token after the outer attributes ahead.
size_t stmt_skip_attrs(const ParseStream& input) {
  size_t i = 0;
  while (input.peek_punct('#', i) && input.peek_group(Delimiter::Bracket, i + 1)) i += 2;
  return i;
}

bool stmt_peek_closure_after(const ParseStream& input, size_t i) {
  return input.peek_punct('|', i) || input.peek_ident("move", i) || input.peek_ident("async", i);
}

// Whether an item begins `i` tokens ahead. `const`, `static`, `unsafe`,
// `async` and the contextual `union`, `auto`, `default` also begin
// expressions, so what follows them decides.
bool stmt_peek_item(const ParseStream& input, size_t i) {
  const TokenTree* t = input.peek(i);
  if (t == nullptr || !t->is_ident() || t->raw) return false;
  const std::string& s = t->text;
  if (s == "fn" || s == "pub" || s == "struct" || s == "enum" || s == "trait" || s == "impl" || s == "mod" ||
      s == "use" || s == "type" || s == "extern" || s == "macro") {
    return true;
  }
  if (s == "const") return !input.peek_group(Delimiter::Brace, i + 1) && !stmt_peek_closure_after(input, i + 1);
  if (s == "static") return !stmt_peek_closure_after(input, i + 1);
  if (s == "unsafe") return !input.peek_group(Delimiter::Brace, i + 1);
  if (s == "async") return input.peek_ident("fn", i + 1) || input.peek_ident("unsafe", i + 1);
  if (s == "auto") return input.peek_ident("trait", i + 1);
  if (s == "default") {
    return input.peek_ident("fn", i + 1) || input.peek_ident("impl", i + 1) || input.peek_ident("unsafe", i + 1);
  }
  if (s == "union") {
    const TokenTree* name = input.peek(i + 1);
    return name != nullptr && name->is_ident() && (name->raw || !is_keyword(name->text));
  }
  return false;
}

// The path of a macro invocation at statement start, consumed, or nothing
// (the input unmoved) when no `path !` is ahead.
std::optional<Node> stmt_macro_path(ParseStream& input) {
  if (expr_internal::peek_macro_name(input)) return expr_internal::single_ident_path(input.take());
  if (!input.peek_op("::") && !(input.peek_any_ident() && input.peek_op("::", 1))) return std::nullopt;
  ParseStream ahead = input.fork();
  Result<Node> path = parse_path(ahead, PathStyle::Mod);
  if (!path.ok() || !expr_internal::peek_macro_bang(ahead, 0)) return std::nullopt;
  input.advance_to(ahead);
  return std::move(path).value();
}

void stmt_push_attrs(Node& into, std::vector<Node> attrs) {
  for (Node& attr : attrs) into.push(std::move(attr));
}

// ItemMacro := Attribute* Path `!` IDENT Group `;`?   (`macro_rules! name {}`)
// StmtMacro := Attribute* Macro `;`?   — when `;` or the end of the block
// follows, or braces delimit it and no `.` or `?` continues it;
// otherwise the invocation begins an expression statement.
Result<Node> stmt_macro(ParseStream& input, std::vector<Node> attrs, Node path) {
  bool item = input.peek_any_ident(1);
  PINFUT_TRY(Node mac, parse_macro_after_path(input, std::move(path)));
  bool braces = mac.children.back().token.is_group(Delimiter::Brace);
  bool continued = (input.peek_punct('.') && !input.peek_op("..")) || input.peek_punct('?');
  if (item || input.peek_punct(';') || input.is_empty() || (braces && !continued)) {
    Node stmt(item ? NodeKind::ItemMacro : NodeKind::StmtMacro);
    stmt_push_attrs(stmt, std::move(attrs));
    stmt.push(std::move(mac));
    eat_punct(input, ';', stmt);
    return stmt;
  }
  Node e(NodeKind::ExprMacro);
  e.push(std::move(mac));
  PINFUT_TRY(Node full, expr_internal::parse_expr_rest(input, std::move(e), std::move(attrs)));
  Node stmt(NodeKind::StmtExpr);
  stmt.push(std::move(full));
  if (!eat_punct(input, ';', stmt) && !input.is_empty()) return input.error("expected `;`");
  return stmt;
}

// StmtLocal := Attribute* `let` Pat (`:` Type)? (`=` Expr (`else` Block)?)? `;`
// A typed pattern is wrapped as PatType.
Result<Node> stmt_local(ParseStream& input, std::vector<Node> attrs) {
  Node stmt(NodeKind::StmtLocal);
  stmt.children.reserve(attrs.size() + 6);
  stmt_push_attrs(stmt, std::move(attrs));
  stmt.push(input.take());
  PINFUT_TRY(Node bare, parse_pat(input));
  PINFUT_TRY(Node pat, parse_optional_pat_type(input, std::move(bare)));
  stmt.push(std::move(pat));
  if (eat_punct(input, '=', stmt)) {
    PINFUT_TRY(Node init, parse_expr(input));
    stmt.push(std::move(init));
    if (eat_keyword(input, "else", stmt)) {
      PINFUT_TRY(Node otherwise, parse_block(input));
      stmt.push(std::move(otherwise));
    }
  }
  PINFUT_CHECK(expect_punct(input, ';', stmt));
  return stmt;
}

// StmtExpr := Expr `;`?  — the `;` may be left out after a block-like
// expression and at the end of the block.
Result<Node> stmt_expr(ParseStream& input, std::vector<Node> attrs) {
  PINFUT_TRY(expr_internal::StmtExpr e, expr_internal::parse_stmt_expr(input, std::move(attrs)));
  Node stmt(NodeKind::StmtExpr);
  stmt.children.reserve(2);
  stmt.push(std::move(e.expr));
  if (!eat_punct(input, ';', stmt) && !e.complete && !input.is_empty()) return input.error("expected `;`");
  return stmt;
}

// Stmt := Item | StmtLocal | StmtMacro | ItemMacro | StmtExpr
Result<Node> stmt_parse(ParseStream& input) {
  if (stmt_peek_item(input, stmt_skip_attrs(input))) return parse_item(input);
  Node scratch;
  PINFUT_CHECK(parse_outer_attributes(input, scratch));
  std::vector<Node> attrs = std::move(scratch.children);
  if (input.peek_ident("let")) return stmt_local(input, std::move(attrs));
  if (std::optional<Node> path = stmt_macro_path(input)) return stmt_macro(input, std::move(attrs), std::move(*path));
  return stmt_expr(input, std::move(attrs));
}

}  // namespace

// Block := `{` Attribute*(inner) (Stmt | `;`)* `}`
Result<Node> parse_block(ParseStream& input) {
  PINFUT_NEST(input);
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  const TokenTree& group = input.advance();
  Node block = Node::group(NodeKind::Block, Delimiter::Brace, group.span);
  ParseStream content = input.enter_group(group);
  PINFUT_CHECK(parse_block_content(content, block));
  return block;
}

Result<Ok> parse_block_content(ParseStream& content, Node& block) {
  PINFUT_CHECK(parse_inner_attributes(content, block));
  while (!content.is_empty()) {
    if (content.peek_punct(';')) {
      block.push(content.take());
      continue;
    }
    PINFUT_TRY(Node stmt, stmt_parse(content));
    block.push(std::move(stmt));
  }
  return Ok{};
}

}  // namespace pinfut
