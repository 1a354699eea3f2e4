#include "syntax/invisible_groups.h"

#include <vector>

#include "syntax/ast.h"
#include "syntax/parser.h"
#include "syntax/visit.h"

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

bool invisible_is_lifetime(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return s.size() == 2 && b[s[0]].is_punct('\'') && b[s[1]].is_ident();
}

bool invisible_is_visibility(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return !s.empty() && b[s[0]].is(Keyword::Pub) &&
         (s.size() == 1 || (s.size() == 2 && b[s[1]].is_group(Delimiter::Parenthesis)));
}

// `a::b::C` with an optional leading `::`; no generic arguments.
bool invisible_is_plain_path(const TokenBuffer& b, const std::vector<TokenId>& s) {
  size_t i = 0;
  bool expect_segment = true;
  if (s.size() >= 2 && b[s[0]].is_punct(':') && b[s[1]].is_punct(':')) i = 2;
  for (; i < s.size(); ++i) {
    if (expect_segment) {
      if (!b[s[i]].is_ident()) return false;
      expect_segment = false;
    } else {
      if (!(b[s[i]].is_punct(':') && i + 1 < s.size() && b[s[i + 1]].is_punct(':'))) return false;
      ++i;
      expect_segment = true;
    }
  }
  return !s.empty() && !expect_segment;
}

// A whole item (`$i:item`): attributes and a visibility, then the keywords
// an item starts with, and an end as an item has: a `;` or a brace group.
// A type or an expression may start with the same words (`impl A + B`,
// `unsafe { .. }`, `async move { .. }`, `extern "C" fn()`), but never both
// starts so and ends so.
bool invisible_is_item(const TokenBuffer& b, const std::vector<TokenId>& s) {
  size_t i = 0;
  while (i + 1 < s.size() && b[s[i]].is_punct('#') && b[s[i + 1]].is_group(Delimiter::Bracket)) i += 2;
  if (i < s.size() && b[s[i]].is(Keyword::Pub)) {
    ++i;
    if (i < s.size() && b[s[i]].is_group(Delimiter::Parenthesis)) ++i;
  }
  // Qualifiers, each of which must be followed by more of the item.
  while (i + 1 < s.size() && (b[s[i]].is(Keyword::Unsafe) || b[s[i]].is(Keyword::Async) ||
                              b[s[i]].is(Keyword::Const) || b[s[i]].is(Keyword::Default) ||
                              (b[s[i]].is(Keyword::Extern) && b[s[i + 1]].is_literal()))) {
    i += b[s[i]].is(Keyword::Extern) ? 2 : 1;
  }
  if (i >= s.size() || !b[s[i]].is_ident()) return false;
  static constexpr Keyword kItemKeywords[] = {Keyword::Fn,     Keyword::Const, Keyword::Type,  Keyword::Struct,
                                              Keyword::Enum,   Keyword::Union, Keyword::Impl,  Keyword::Trait,
                                              Keyword::Use,    Keyword::Mod,   Keyword::Static, Keyword::Extern,
                                              Keyword::Auto};
  bool keyword = false;
  for (Keyword k : kItemKeywords) keyword = keyword || b[s[i]].is(k);
  // A constant's name follows `const`, as a block follows it in `const { .. }`.
  if (!keyword && b[s[i]].keyword != Keyword::None && !b[s[i]].is(Keyword::Underscore)) return false;
  if (!keyword && (i == 0 || !b[s[i - 1]].is(Keyword::Const))) return false;
  const Token& last = b[s.back()];
  return i + 1 < s.size() && (last.is_punct(';') || last.is_group(Delimiter::Brace));
}

// A `let` statement (`$s:stmt`): no expression begins with `let` outside a
// condition, and bare it is the same statement.
bool invisible_is_let(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return !s.empty() && b[s[0]].is(Keyword::Let);
}

// One token tree, but a block: `{ 1 } * 2` would read as a block statement
// and a dereference, which the parser reads through instead (parse_block).
bool invisible_is_single_tree(const TokenBuffer& b, const std::vector<TokenId>& s) {
  return s.empty() || (s.size() == 1 && !b[s[0]].is_group(Delimiter::Brace));
}

bool invisible_splices_unchanged(const TokenBuffer& b, const std::vector<TokenId>& content) {
  return invisible_is_single_tree(b, content) || invisible_is_lifetime(b, content) || invisible_is_visibility(b, content) ||
         invisible_is_plain_path(b, content) || invisible_is_item(b, content) || invisible_is_let(b, content);
}

// Marks, for each token of `range`, whether it lies inside an attribute's
// brackets (`#[...]`, `#![...]`), at any depth.
std::vector<bool> invisible_inside_attributes(const TokenBuffer& b, TokenRange range) {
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
  explicit FragmentForms(Tree& tree) : Visitor(tree) {}

  Walk visit_expr_group(NodeId group) {
    bool statement = false;
    for (NodeId s : statements_) statement = statement || s == group;
    if (!statement) parenthesize(group);
    return Walk::Children;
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
  void parenthesize(NodeId node) { tree().tokens().set_parenthesize_when_rebuilt(tree().group(node)); }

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
    if (group.is_token() && tree().token(group.token()).is_group(Delimiter::None)) {
      tree().tokens().set_parenthesize_when_rebuilt(group.token());
    }
  }

  // Expression fragments that stand as statements, noted by their parents.
  std::vector<NodeId> statements_;
};

}  // namespace

void mark_fragments_to_parenthesize(Tree& tree, Element root) { FragmentForms(tree).walk(root); }

bool contains_invisible_group(const TokenBuffer& tokens, TokenRange range) {
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.at(i).is_group(Delimiter::None)) return true;
  }
  return false;
}

TokenRange open_transparent_groups(TokenBuffer& tokens, TokenRange range) {
  if (!contains_invisible_group(tokens, range)) return range;
  std::vector<bool> inside = invisible_inside_attributes(tokens, range);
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
      open = invisible_splices_unchanged(tokens, seen);
    }
    opened[i - range.begin] = open;
  }

  auto begin = static_cast<uint32_t>(tokens.size());
  tokens.reserve(tokens.size() + range.size(), 0);
  // The groups copied and not yet closed, by the end of their original.
  struct Open {
    uint32_t end;
    TokenId copy;
  };
  std::vector<Open> open_groups;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    while (!open_groups.empty() && open_groups.back().end <= i) {
      tokens.close_group(open_groups.back().copy);
      open_groups.pop_back();
    }
    if (opened[i - range.begin]) continue;
    TokenId copy = tokens.add_token_copy(TokenId{i});
    if (tokens[copy].is_group()) open_groups.push_back({tokens.at(i).end, copy});
  }
  while (!open_groups.empty()) {
    tokens.close_group(open_groups.back().copy);
    open_groups.pop_back();
  }
  return {begin, static_cast<uint32_t>(tokens.size())};
}

}  // namespace pinfut
