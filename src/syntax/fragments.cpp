#include "syntax/fragments.h"

#include <vector>

#include "syntax/ast.h"
#include "syntax/item_start.h"
#include "syntax/parse_expr_internal.h"
#include "syntax/parser.h"
#include "syntax/visit.h"
#include "token/open_copies.h"

namespace pinfut {
namespace {

// The tokens of an invisible group's content as the grammar will see them:
// its top level, with the invisible groups inside it that are opened
// replaced by their own content.
class InvisibleContent {
 public:
  InvisibleContent(const TokenBuffer& tokens, const std::vector<bool>& opened, uint32_t begin)
      : tokens_(&tokens), opened_(&opened), begin_(begin) {}

  void collect(TokenId group, std::vector<TokenId>& out) const {
    out.clear();
    // The ends of the opened groups being read through, innermost last.
    std::vector<TokenRange> levels{tokens_->content(group)};
    while (!levels.empty()) {
      TokenRange& level = levels.back();
      if (level.begin >= level.end) {
        levels.pop_back();
        continue;
      }
      TokenId t{level.begin};
      level.begin = tokens_->at(t.index).end;
      if ((*opened_)[t.index - begin_]) {
        // Invalidates `level`; it is not used again in this iteration.
        levels.push_back(tokens_->content(t));
      } else {
        out.push_back(t);
      }
    }
  }

 private:
  const TokenBuffer* tokens_;
  const std::vector<bool>* opened_;
  uint32_t begin_;
};

bool fragment_is_lifetime(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return s.size() == 2 && b[s[0]].is_punct('\'') && b[s[1]].is_ident();
}

bool fragment_is_visibility(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return !s.empty() && b[s[0]].is(Keyword::Pub) &&
         (s.size() == 1 || (s.size() == 2 && b[s[1]].is_group(Delimiter::Parenthesis)));
}

// From `s[i]`, a `<` opening generic arguments: the position after its
// matching `>`, or 0. The `>` of a `->` closes nothing.
size_t fragment_skip_generic_args(const TokenBuffer& b, const std::vector<TokenId>& s, size_t i) {
  size_t depth = 0;
  for (; i < s.size(); ++i) {
    const Token& t = b[s[i]];
    if (t.is_punct('<')) {
      ++depth;
    } else if (t.is_punct('>') && !(i > 0 && b[s[i - 1]].is_punct('-') && b[s[i - 1]].spacing == Spacing::Joint)) {
      if (--depth == 0) return i + 1;
    }
  }
  return 0;
}

// `a::b::C` with an optional leading `::`, generic arguments, if any, after
// `::` (`Vec::<u8>::new`): the same path as an expression, a pattern or a
// type. (`Vec<u8>` is only a type's path.)
bool fragment_is_plain_path(const TokenBuffer& b, const std::vector<TokenId>& s) {
  size_t i = 0;
  bool expect_segment = true;
  if (s.size() >= 2 && b[s[0]].is_punct(':') && b[s[1]].is_punct(':')) i = 2;
  while (i < s.size()) {
    if (expect_segment) {
      if (!b[s[i]].is_ident()) return false;
      expect_segment = false;
      ++i;
      continue;
    }
    if (!(b[s[i]].is_punct(':') && i + 1 < s.size() && b[s[i + 1]].is_punct(':'))) return false;
    i += 2;
    if (i < s.size() && b[s[i]].is_punct('<')) {
      i = fragment_skip_generic_args(b, s, i);
      if (i == 0) return false;
      // Only `::` may follow the arguments.
      if (i == s.size()) return true;
      continue;
    }
    expect_segment = true;
  }
  return !s.empty() && !expect_segment;
}

// A whole item (`$i:item`): attributes and a visibility, then a start the
// grammar takes for an item's (item_start.h), and an end as an item has: a
// `;` or a brace group. A type or an expression may start with the same
// words (`impl A + B`, `unsafe { .. }`, `extern "C" fn()`), but never both
// starts so and ends so. A macro invocation is an item as `path ! group ;`
// or `macro_rules! name { .. }`: no expression holds a `;` outside its
// groups.
bool fragment_is_item(const TokenBuffer& b, const std::vector<TokenId>& s) {
  size_t i = 0;
  while (i + 1 < s.size() && b[s[i]].is_punct('#') && b[s[i + 1]].is_group(Delimiter::Bracket)) i += 2;
  if (i < s.size() && b[s[i]].is(Keyword::Pub)) {
    ++i;
    if (i < s.size() && b[s[i]].is_group(Delimiter::Parenthesis)) ++i;
  }
  ItemLookahead ahead;
  for (size_t k = 0; k < ItemLookahead::kTokens; ++k) ahead.next[k] = i + k < s.size() ? &b[s[i + k]] : nullptr;
  ItemStart start = classify_item(ahead);
  if (start == ItemStart::Unknown) return false;
  if (start == ItemStart::MacroCall) {
    if (b[s[i]].is(Keyword::MacroRules)) return i + 1 < s.size() && b[s[i + 1]].is_punct('!');
    if (s.size() < i + 4 || !b[s.back()].is_punct(';') || !b[s[s.size() - 3]].is_punct('!') ||
        !b[s[s.size() - 2]].is_group()) {
      return false;
    }
    std::vector<TokenId> path(s.begin() + static_cast<std::ptrdiff_t>(i), s.end() - 3);
    return fragment_is_plain_path(b, path);
  }
  const Token& last = b[s.back()];
  // A body may be a block fragment itself (`fn f() $body`).
  uint32_t inner = s.back().index + 1;
  bool block_fragment = last.is_group(Delimiter::None) && inner < last.end &&
                        b.at(inner).is_group(Delimiter::Brace) && b.at(inner).end == last.end;
  return i + 1 < s.size() && (last.is_punct(';') || last.is_group(Delimiter::Brace) || block_fragment);
}

// One token tree, but a block: `{ 1 } * 2` would read as a block statement
// and a dereference, which the parser reads through instead (parse_block).
bool fragment_is_single_tree(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return s.empty() || (s.size() == 1 && !b[s[0]].is_group(Delimiter::Brace));
}

bool fragment_splices_unchanged(const TokenBuffer& b, const std::vector<TokenId>& content) {
  return fragment_is_single_tree(b, content) || fragment_is_lifetime(b, content) || fragment_is_visibility(b, content) ||
         fragment_is_plain_path(b, content) || fragment_is_item(b, content);
}

// Marks, for each token of `range`, whether it lies inside an attribute's
// brackets (`#[...]`, `#![...]`), at any depth.
std::vector<bool> fragment_inside_attributes(const TokenBuffer& b, TokenRange range) {
  std::vector<bool> inside(range.size(), false);
  struct Level {
    uint32_t end;
    bool attribute;
    bool after_hash;
    bool after_hash_bang;
  };
  std::vector<Level> levels{{range.end, false, false, false}};
  for (uint32_t i = range.begin; i < range.end; ++i) {
    while (levels.size() > 1 && levels.back().end <= i) levels.pop_back();
    Level& level = levels.back();
    const Token& t = b.at(i);
    inside[i - range.begin] = level.attribute;
    bool attribute_body = t.is_group(Delimiter::Bracket) && (level.after_hash || level.after_hash_bang);
    level.after_hash_bang = level.after_hash && t.is_punct('!');
    level.after_hash = t.is_punct('#');
    // Invalidates `level`; it is not used again in this iteration.
    if (t.is_group()) levels.push_back({t.end, level.attribute || attribute_body, false, false});
  }
  return inside;
}

class FragmentForms : public Visitor<FragmentForms> {
 public:
  // The contents of the macro invocations met are added to `macros`, the
  // fragments to parenthesize to `parenthesized`.
  FragmentForms(Tree& tree, std::vector<TokenRange>& macros, std::vector<uint32_t>& parenthesized)
      : Visitor(tree), macros_(&macros), parenthesized_(&parenthesized) {}

  Walk visit_expr_group(NodeId group) {
    bool statement = false;
    for (NodeId s : statements_) statement = statement || s == group;
    if (!statement) parenthesize(group);
    return Walk::Children;
  }
  // A `let` statement fragment without a `;` after it (see parse_stmt.cpp):
  // its bare tokens need one.
  Walk visit_stmt_local(NodeId stmt) {
    size_t count = tree().child_count(stmt);
    if (count > 0 && !tree().is_punct(tree().child(stmt, count - 1), ';')) {
      tree().append(stmt, tree().add_punct(';', Span::call_site()));
    }
    return Walk::Children;
  }
  Walk visit_macro(NodeId macro) {
    TokenId body = ast::Macro(tree(), macro).body();
    if (!body.valid() || !contains_invisible_group(tree().tokens(), tree().tokens().content(body))) {
      return Walk::Skip;
    }
    if (!ast::is_macro_rules(tree(), ast::Macro(tree(), macro).path().id())) {
      macros_->push_back(tree().tokens().content(body));
      return Walk::Skip;
    }
    // A local `macro_rules!`: its fragments land where each rule's
    // transcriber, the group after `=>`, puts them.
    const TokenBuffer& tokens = tree().tokens();
    TokenRange rules = tokens.content(body);
    for (uint32_t i = rules.begin; i < rules.end; i = tokens.at(i).end) {
      bool arrow = tokens.at(i).is_punct('=') && tokens.at(i).end < rules.end &&
                   tokens.at(tokens.at(i).end).is_punct('>');
      uint32_t after = arrow ? tokens.at(tokens.at(i).end).end : rules.end;
      if (after < rules.end && tokens.at(after).is_group()) macros_->push_back(tokens.content(TokenId{after}));
    }
    return Walk::Skip;
  }
  Walk visit_stmt_expr(NodeId stmt) {
    note_statement(ast::StmtExpr(tree(), stmt).expr().id());
    return Walk::Children;
  }
  Walk visit_arm(NodeId arm) {
    note_statement(ast::Arm(tree(), arm).body().id());
    return Walk::Children;
  }

  // Where the grammar takes one bound only.
  Walk visit_type_reference(NodeId node) { return parenthesize_type(ast::TypeReference(tree(), node).elem()); }
  Walk visit_type_ptr(NodeId node) { return parenthesize_type(ast::TypePtr(tree(), node).elem()); }
  Walk visit_expr_cast(NodeId node) { return parenthesize_type(ast::ExprCast(tree(), node).type()); }
  Walk visit_type_bare_fn(NodeId node) { return parenthesize_type(ast::TypeBareFn(tree(), node).return_type().type()); }
  Walk visit_path_segment(NodeId node) { return parenthesize_type(ast::PathSegment(tree(), node).return_type().type()); }

  Walk visit_pat_reference(NodeId node) {
    parenthesize_pattern(ast::PatReference(tree(), node).pat());
    return Walk::Children;
  }
  Walk visit_pat_ident(NodeId node) {
    parenthesize_pattern(ast::PatIdent(tree(), node).subpattern());
    return Walk::Children;
  }

 private:
  void parenthesize(NodeId node) { parenthesize(tree().group(node)); }
  void parenthesize(TokenId group) { parenthesized_->push_back(tree().token(group).origin); }

  void note_statement(Element e) {
    if (!tree().is(e, NodeKind::ExprGroup) || tree().child_count(e.node()) == 0) return;
    if (is_block_like_fragment(tree(), e.node())) statements_.push_back(e.node());
  }

  Walk parenthesize_type(ast::View type) {
    if (type && type.kind() == NodeKind::TypeGroup) parenthesize(type.id());
    return Walk::Children;
  }

  // A pattern fragment is a raw invisible group, alone in a PatVerbatim.
  void parenthesize_pattern(ast::View pat) {
    if (!pat || pat.kind() != NodeKind::PatVerbatim || pat.children().size() != 1) return;
    Element group = pat.children()[0];
    if (group.is_token() && tree().token(group.token()).is_group(Delimiter::None)) parenthesize(group.token());
  }

  // Expression fragments that stand as statements, noted by their parents.
  std::vector<NodeId> statements_;
  std::vector<TokenRange>* macros_;
  std::vector<uint32_t>* parenthesized_;
};

// A macro's tokens as most macros read them: expressions separated by `,`
// or `;` (`vec!`, `format!`, `assert_eq!`, `matches!`), else a block's
// statements. Returns the nodes read, or none when the tokens read as
// neither. They are read only to find the fragments' places; the macro's
// tokens stay as they are.
std::vector<Element> read_macro_tokens(Tree& tree, TokenRange content, bool& as_expressions) {
  std::vector<Element> read;
  auto nodes = [&](const ParseStream& input) {
    for (Element e : input.result()) {
      if (e.is_node()) read.push_back(e);
    }
  };
  {
    ParseStream input(tree, content);
    bool ok = true;
    while (ok && !input.is_empty()) {
      ok = parse_expr(input) && (input.is_empty() || eat_punct(input, ',') || eat_punct(input, ';'));
    }
    if (ok) {
      as_expressions = true;
      nodes(input);
      return read;
    }
  }
  ParseStream input(tree, content);
  as_expressions = false;
  if (parse_block_content(input)) nodes(input);
  return read;
}

}  // namespace

void fragments_to_parenthesize(Tree& tree, Element root, std::vector<uint32_t>& parenthesized) {
  std::vector<TokenRange> macros;
  FragmentForms(tree, macros, parenthesized).walk(root);
  // The macros met, nested ones included: a loop, not a recursion.
  while (!macros.empty()) {
    TokenRange content = macros.back();
    macros.pop_back();
    bool as_expressions = false;
    for (Element e : read_macro_tokens(tree, content, as_expressions)) {
      // A fragment that is a whole argument stays as it is: the macro may
      // read it as anything (a path, a literal, tokens to match).
      if (as_expressions && tree.is(e, NodeKind::ExprGroup)) {
        for (size_t i = 0; i < tree.child_count(e.node()); ++i) {
          FragmentForms(tree, macros, parenthesized).walk(tree.child(e.node(), i));
        }
      } else {
        FragmentForms(tree, macros, parenthesized).walk(e);
      }
    }
  }
}

bool is_block_like_fragment(const Tree& tree, NodeId expr) {
  while (tree.is(expr, NodeKind::ExprGroup) && tree.child_count(expr) > 0) expr = tree.child(expr, 0).node();
  // An item fragment holding `m! { .. }` reads as that macro, which needs no `;`.
  if (tree.is(expr, NodeKind::ExprMacro)) return expr_internal::is_braced_macro(tree, tree.child(expr, 0).node());
  return is_block_like(tree, expr);
}

bool contains_invisible_group(const TokenBuffer& tokens, TokenRange range) {
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.at(i).is_group(Delimiter::None)) return true;
  }
  return false;
}

TokenRange open_transparent_groups(TokenBuffer& tokens, TokenRange range) {
  if (!contains_invisible_group(tokens, range)) return range;
  std::vector<bool> inside = fragment_inside_attributes(tokens, range);
  // Decided innermost first: a group's content is judged as it reads once
  // the groups inside it are opened.
  std::vector<bool> opened(range.size(), false);
  InvisibleContent content(tokens, opened, range.begin);
  std::vector<TokenId> seen;
  for (uint32_t i = range.end; i-- > range.begin;) {
    if (!tokens.at(i).is_group(Delimiter::None)) continue;
    bool open = inside[i - range.begin];
    if (!open) {
      content.collect(TokenId{i}, seen);
      open = fragment_splices_unchanged(tokens, seen);
    }
    opened[i - range.begin] = open;
  }

  auto begin = static_cast<uint32_t>(tokens.size());
  tokens.reserve(tokens.size() + range.size(), 0);
  OpenCopies open(tokens);
  for (uint32_t i = range.begin; i < range.end; ++i) {
    open.close_ending_by(i);
    if (opened[i - range.begin]) continue;
    TokenId copy = tokens.add_token_copy(TokenId{i});
    if (tokens[copy].is_group()) open.push(copy, tokens.at(i).end);
  }
  open.close_ending_by(range.end);
  return {begin, static_cast<uint32_t>(tokens.size())};
}

}  // namespace pinfut
