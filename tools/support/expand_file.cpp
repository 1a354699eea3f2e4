#include "support/expand_file.h"

#include <optional>

#include "expand/entry.h"
#include "syntax/parse_stream.h"
#include "syntax/parser.h"
#include "syntax/tree.h"
#include "token/open_copies.h"

namespace pinfut::tools {
namespace expand_file_detail {

// `#` then `[...]` at `i`, before `end`; an inner attribute has a `!` between
// them.
bool ef_is_outer_attribute(const TokenBuffer& tokens, uint32_t i, uint32_t end) {
  return i + 1 < end && tokens.at(i).is_punct('#') && tokens.at(i + 1).is_group(Delimiter::Bracket);
}

// The compiler resolves `r#pinfut` to the same macro, so the raw flag is
// ignored here.
bool ef_is_pinfut_name(const TokenBuffer& tokens, uint32_t i, uint32_t end) {
  return i < end && tokens.at(i).is_ident() && tokens.text(TokenId{i}) == "pinfut";
}

// The argument tokens when the attribute's content (between its brackets) is
// `pinfut`, `pinfut(...)`, `pinfut::pinfut` or `pinfut::pinfut(...)`.
std::optional<TokenRange> ef_pinfut_args(const TokenBuffer& tokens, TokenRange content) {
  uint32_t i = content.begin;
  const uint32_t end = content.end;
  if (!ef_is_pinfut_name(tokens, i, end)) return std::nullopt;
  ++i;
  if (i + 1 < end && tokens.at(i).is_punct(':') && tokens.at(i).spacing == Spacing::Joint &&
      tokens.at(i + 1).is_punct(':') && ef_is_pinfut_name(tokens, i + 2, end)) {
    i += 3;
  }
  if (i == end) return TokenRange{end, end};
  if (tokens.at(i).is_group(Delimiter::Parenthesis) && tokens.at(i).end == end) return tokens.content(TokenId{i});
  return std::nullopt;
}

// `mod name { ... }` at `i`, before `end`: the body, else invalid.
TokenId ef_inline_mod_body(const TokenBuffer& tokens, uint32_t i, uint32_t end) {
  bool is_mod = i + 2 < end && tokens.at(i).is(Keyword::Mod) && tokens.at(i + 1).is_ident() &&
                tokens.at(i + 2).is_group(Delimiter::Brace);
  return is_mod ? TokenId{i + 2} : TokenId{};
}

// `const NAME` or `static NAME`, after any visibility: its initialiser may
// hold brace groups, so only the `;` ends it.
bool ef_is_value_item(const TokenBuffer& tokens, uint32_t i, uint32_t end) {
  if (i < end && tokens.at(i).is(Keyword::Pub)) {
    ++i;
    if (i < end && tokens.at(i).is_group(Delimiter::Parenthesis)) i = tokens.at(i).end;
  }
  if (i + 1 >= end || !(tokens.at(i).is(Keyword::Const) || tokens.at(i).is(Keyword::Static))) return false;
  const Token& next = tokens.at(i + 1);
  return !(next.is(Keyword::Fn) || next.is(Keyword::Unsafe) || next.is(Keyword::Async) || next.is(Keyword::Extern));
}

// Where an item ends by its tokens alone, for what the item parser does not
// read.
uint32_t ef_token_rule_end(const TokenBuffer& tokens, TokenRange rest) {
  uint32_t i = rest.begin;
  while (ef_is_outer_attribute(tokens, i, rest.end)) i = tokens.at(i + 1).end;
  bool until_semicolon = ef_is_value_item(tokens, i, rest.end);
  for (; i < rest.end; i = tokens.at(i).end) {
    const Token& t = tokens.at(i);
    if (t.is_punct(';')) return i + 1;
    if (!until_semicolon && t.is_group(Delimiter::Brace)) {
      uint32_t after = t.end;
      return after < rest.end && tokens.at(after).is_punct(';') ? after + 1 : after;
    }
  }
  return rest.end;
}

// `mod name { ... }` after outer attributes, a visibility and `unsafe`: the
// end of its body, else 0.
uint32_t ef_module_end(const TokenBuffer& tokens, TokenRange rest) {
  uint32_t i = rest.begin;
  while (ef_is_outer_attribute(tokens, i, rest.end)) i = tokens.at(i + 1).end;
  if (i < rest.end && tokens.at(i).is(Keyword::Pub)) {
    ++i;
    if (i < rest.end && tokens.at(i).is_group(Delimiter::Parenthesis)) i = tokens.at(i).end;
  }
  if (i < rest.end && tokens.at(i).is(Keyword::Unsafe)) ++i;
  TokenId body = ef_inline_mod_body(tokens, i, rest.end);
  return body.valid() ? tokens.at(body.index).end : 0;
}

// Calls the entry for every annotated item, in source order, and records
// which tokens of the file each one replaces. The levels walked are the file
// and the bodies of inline modules, on a stack: a module's body is done
// before what follows the module.
void ef_expand_items(TokenBuffer& tokens, TokenRange file, const MacroEntry& entry, ExpandedFile& result,
                     std::vector<TokenRange>& replaced) {
  // What is left of each level.
  std::vector<TokenRange> levels = {file};
  std::vector<uint32_t> bodies;
  while (!levels.empty()) {
    const TokenRange level = levels.back();
    if (level.empty()) {
      levels.pop_back();
      continue;
    }
    const uint32_t i = level.begin;
    if (!ef_is_outer_attribute(tokens, i, level.end) && !ef_inline_mod_body(tokens, i, level.end).valid()) {
      levels.back().begin = tokens.at(i).end;
      continue;
    }
    const uint32_t end = item_end(tokens, level);
    levels.back().begin = end;
    std::optional<TokenRange> args;
    uint32_t ours = i;
    for (uint32_t j = i; !args && ef_is_outer_attribute(tokens, j, end); j = tokens.at(j + 1).end) {
      args = ef_pinfut_args(tokens, tokens.content(TokenId{j + 1}));
      ours = j;
    }
    if (!args) {
      // Not ours: the bodies of the inline modules among its tokens are
      // walked next, the first one first.
      bodies.clear();
      for (uint32_t k = i; k < end; k = tokens.at(k).end) {
        if (TokenId body = ef_inline_mod_body(tokens, k, end); body.valid()) {
          bodies.push_back(body.index);
          k = body.index;
        }
      }
      for (auto b = bodies.rbegin(); b != bodies.rend(); ++b) levels.push_back(tokens.content(TokenId{*b}));
      continue;
    }
    Expansion e;
    e.attribute = tokens.at(ours).span;
    e.args = *args;
    const uint32_t attribute_end = tokens.at(ours + 1).end;
    TokenRange before = tokens.add_copies(tokens, {i, ours});
    TokenRange after = tokens.add_copies(tokens, {attribute_end, end});
    e.input = {before.begin, after.end};
    e.output = entry(tokens, e.args, e.input);
    result.expansions.push_back(e);
    replaced.push_back({i, end});
  }
}

// A copy of `file` in which the tokens `replaced[k]` are the output of
// `expansions[k]`.
TokenRange ef_copy_replacing(TokenBuffer& tokens, TokenRange file, const std::vector<Expansion>& expansions,
                             const std::vector<TokenRange>& replaced) {
  OpenCopies open(tokens);
  auto begin = static_cast<uint32_t>(tokens.size());
  size_t next = 0;
  uint32_t i = file.begin;
  for (;;) {
    open.close_ending_by(i);
    if (i >= file.end) break;
    if (next < replaced.size() && replaced[next].begin == i) {
      tokens.add_copies(tokens, expansions[next].output);
      i = replaced[next].end;
      ++next;
      continue;
    }
    TokenId copy = tokens.add_token_copy(TokenId{i});
    if (tokens.at(i).is_group()) open.push(copy, tokens.at(i).end);
    ++i;
  }
  return {begin, static_cast<uint32_t>(tokens.size())};
}

}  // namespace expand_file_detail

uint32_t item_end(TokenBuffer& tokens, TokenRange rest) {
  if (rest.empty()) return rest.end;
  // The callers walk a module's body item by item; parsing it here as well
  // would read nested modules once for every level around them.
  if (uint32_t end = expand_file_detail::ef_module_end(tokens, rest)) return end;
  Tree tree(tokens);
  ParseStream input(tree, rest);
  if (parse_item(input) && input.position() > rest.begin) return input.position();
  return expand_file_detail::ef_token_rule_end(tokens, rest);
}

TokenRange attribute_entry(TokenBuffer& tokens, TokenRange args, TokenRange item) {
  return pinfut::pinfut(tokens, args, item);
}

ExpandedFile expand_file(TokenBuffer& tokens, TokenRange file, const MacroEntry& entry) {
  ExpandedFile result;
  std::vector<TokenRange> replaced;
  expand_file_detail::ef_expand_items(tokens, file, entry, result, replaced);
  result.tokens = replaced.empty() ? file
                                   : expand_file_detail::ef_copy_replacing(tokens, file, result.expansions, replaced);
  return result;
}

}  // namespace pinfut::tools
