// Blocks and statements.
//
// A statement is told apart by looking past its outer attributes without
// consuming them: an item keyword hands the whole statement (attributes
// included) to the item parser; `let` is a local; `path !` is a macro
// invocation; anything else is an expression statement. Only a macro's
// path is read on a fork, and it is short, so no statement is read twice.
//
// The statement's outer attributes are built first; the statement node (or,
// for an expression statement, its expression) is then made around them.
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
  return input.peek_punct('|', i) || input.peek_keyword(Keyword::Move, i) || input.peek_keyword(Keyword::Async, i);
}

// A keyword that begins an item and nothing else.
bool stmt_is_item_keyword(Keyword k) {
  return k == Keyword::Fn || k == Keyword::Pub || k == Keyword::Struct || k == Keyword::Enum ||
         k == Keyword::Trait || k == Keyword::Impl || k == Keyword::Mod || k == Keyword::Use || k == Keyword::Type ||
         k == Keyword::Extern || k == Keyword::Macro;
}

// Whether an item begins `i` tokens ahead. `const`, `static`, `unsafe`,
// `async` and the contextual `union`, `auto`, `default` also begin
// expressions, so what follows them decides.
bool stmt_peek_item(const ParseStream& input, size_t i) {
  const Token* t = input.peek(i);
  if (t == nullptr || !t->is_ident() || t->keyword == Keyword::None) return false;
  Keyword k = t->keyword;
  if (stmt_is_item_keyword(k)) return true;
  if (k == Keyword::Const) return !input.peek_group(Delimiter::Brace, i + 1) && !stmt_peek_closure_after(input, i + 1);
  if (k == Keyword::Static) return !stmt_peek_closure_after(input, i + 1);
  if (k == Keyword::Unsafe) return !input.peek_group(Delimiter::Brace, i + 1);
  if (k == Keyword::Async) return input.peek_keyword(Keyword::Fn, i + 1) || input.peek_keyword(Keyword::Unsafe, i + 1);
  if (k == Keyword::Auto) return input.peek_keyword(Keyword::Trait, i + 1);
  if (k == Keyword::Default) {
    return input.peek_keyword(Keyword::Fn, i + 1) || input.peek_keyword(Keyword::Impl, i + 1) ||
           input.peek_keyword(Keyword::Unsafe, i + 1);
  }
  if (k == Keyword::Union) {
    const Token* name = input.peek(i + 1);
    return name != nullptr && name->is_ident() && !is_reserved(name->keyword);
  }
  return false;
}

// The path of a macro invocation at statement start, built; or, when no
// `path !` is ahead, nothing built and the input unmoved.
bool stmt_macro_path(ParseStream& input) {
  if (expr_internal::peek_macro_name(input)) {
    expr_internal::take_single_ident_path(input);
    return true;
  }
  if (!input.peek_op(Operator::PathSep) && !(input.peek_ident() && input.peek_op(Operator::PathSep, 1))) return false;
  ParseStream::Checkpoint before = input.checkpoint();
  if (parse_path(input, PathStyle::Mod) && expr_internal::peek_macro_bang(input, 0)) return true;
  input.rewind(before);
  return false;
}

// ItemMacro := Attribute* Path `!` IDENT Group `;`?   (`macro_rules! name {}`)
// StmtMacro := Attribute* Macro `;`?   — when `;` or the end of the block
// follows, or braces delimit it and no `.` or `?` continues it;
// otherwise the invocation begins an expression statement.
// The attributes are built since `stmt`, the path since `path`.
bool stmt_macro(ParseStream& input, ParseStream::Marker stmt, ParseStream::Marker path) {
  bool item = input.peek_ident(1);
  if (!parse_macro_after_path(input, path)) return false;
  bool braced = expr_internal::is_braced_macro(input.tree(), input.last_built().node()) &&
                !expr_internal::peek_postfix_continuation(input);
  if (item || input.peek_punct(';') || input.is_empty() || braced) {
    eat_punct(input, ';');
    input.finish(stmt, item ? NodeKind::ItemMacro : NodeKind::StmtMacro);
    return true;
  }
  input.finish(path, NodeKind::ExprMacro);
  if (!expr_internal::parse_expr_rest(input, stmt, path)) return false;
  if (!eat_punct(input, ';') && !input.is_empty()) return input.error("expected `;`");
  input.finish(stmt, NodeKind::StmtExpr);
  return true;
}

// `let` Pat (`:` Type)? (`=` Expr (`else` Block)?)?   — a local without its `;`.
// A typed pattern is wrapped as PatType.
bool stmt_local_without_semicolon(ParseStream& input) {
  input.take();
  ParseStream::Marker pat = input.start();
  if (!parse_pat(input) || !parse_optional_pat_type(input, pat)) return false;
  if (eat_punct(input, '=')) {
    if (!parse_expr(input)) return false;
    if (eat_keyword(input, Keyword::Else) && !parse_block(input)) return false;
  }
  return true;
}

// StmtLocal := Attribute* `let` Pat (`:` Type)? (`=` Expr (`else` Block)?)? `;`
bool stmt_local(ParseStream& input, ParseStream::Marker stmt) {
  if (!stmt_local_without_semicolon(input) || !expect_punct(input, ';')) return false;
  input.finish(stmt, NodeKind::StmtLocal);
  return true;
}

// An invisible group whose content is `let` after outer attributes: a
// statement fragment (`$s:stmt`).
bool stmt_peek_local_fragment(const ParseStream& input) {
  if (!input.peek_group(Delimiter::None)) return false;
  const TokenBuffer& tokens = input.tokens();
  TokenRange content = tokens.content(input.peek_id());
  uint32_t i = content.begin;
  while (i < content.end && tokens.at(i).is_punct('#') && tokens.at(i).end < content.end &&
         tokens.at(tokens.at(i).end).is_group(Delimiter::Bracket)) {
    i = tokens.at(tokens.at(i).end).end;
  }
  return i < content.end && tokens.at(i).is(Keyword::Let);
}

// StmtLocal := Attribute* «`let` ...» `;`?
// A statement fragment holds no `;` and needs none, wherever it stands: the
// group ends the statement. Its tokens become the local's own, and the `;`
// written after it, if any, ends it; without one the local ends without
// its `;` until the fragment pass, before printing, supplies it (see
// syntax/fragments.h).
bool stmt_local_fragment(ParseStream& input, ParseStream::Marker stmt) {
  ParseStream::Group group = input.enter_group();
  if (!parse_outer_attributes(input) || !stmt_local_without_semicolon(input)) return false;
  if (!input.is_empty()) return input.error("unexpected token");
  input.leave_group(group);
  eat_punct(input, ';');
  input.finish(stmt, NodeKind::StmtLocal);
  return true;
}

// StmtExpr := Expr `;`?  — the `;` may be left out after a block-like
// expression and at the end of the block.
bool stmt_expr(ParseStream& input, ParseStream::Marker stmt) {
  bool complete = false;
  if (!expr_internal::parse_stmt_expr(input, stmt, complete)) return false;
  if (!eat_punct(input, ';') && !complete && !input.is_empty()) return input.error("expected `;`");
  input.finish(stmt, NodeKind::StmtExpr);
  return true;
}

// Stmt := Item | StmtLocal | StmtMacro | ItemMacro | StmtExpr
// (a `let` statement fragment included)
bool stmt_parse(ParseStream& input) {
  if (stmt_peek_item(input, stmt_skip_attrs(input))) return parse_item(input);
  ParseStream::Marker stmt = input.start();
  if (!parse_outer_attributes(input)) return false;
  if (input.peek_keyword(Keyword::Let)) return stmt_local(input, stmt);
  if (stmt_peek_local_fragment(input)) return stmt_local_fragment(input, stmt);
  ParseStream::Marker path = input.start();
  if (stmt_macro_path(input)) return stmt_macro(input, stmt, path);
  return stmt_expr(input, stmt);
}

}  // namespace

// Block := `{` Attribute*(inner) (Stmt | `;`)* `}`
bool peek_block(const ParseStream& input, size_t ahead) {
  if (input.peek_group(Delimiter::Brace, ahead)) return true;
  if (!input.peek_group(Delimiter::None, ahead)) return false;
  TokenRange content = input.tokens().content(input.peek_id(ahead));
  return !content.empty() && input.tokens().at(content.begin).is_group(Delimiter::Brace) &&
         input.tokens().at(content.begin).end == content.end;
}

bool parse_block(ParseStream& input) {
  PINFUT_NEST(input);
  if (input.peek_group(Delimiter::None) && peek_block(input)) {
    // A block fragment (`$b:block`) reads as the block it holds.
    ParseStream::Group fragment = input.enter_group();
    if (!parse_block(input)) return false;
    input.leave_group(fragment);
    return true;
  }
  if (!input.peek_group(Delimiter::Brace)) return input.error("expected `{`");
  ParseStream::Group block = input.enter_group();
  if (!parse_block_content(input)) return false;
  input.finish_group(block, NodeKind::Block);
  return true;
}

bool parse_block_content(ParseStream& content) {
  if (!parse_inner_attributes(content)) return false;
  while (!content.is_empty()) {
    if (content.peek_punct(';')) {
      content.take();
      continue;
    }
    if (!stmt_parse(content)) return false;
  }
  return true;
}

}  // namespace pinfut
