#include "support/expand_file.h"

#include <optional>
#include <utility>

namespace pinfut::tools {
namespace expand_file_detail {

// `#` then `[...]`; an inner attribute has a `!` between them.
bool ef_is_outer_attribute(const TokenStream& level, size_t i) {
  return i + 1 < level.size() && level[i].is_punct('#') && level[i + 1].is_group(Delimiter::Bracket);
}

// The compiler resolves `r#pinfut` to the same macro, so the raw flag is
// ignored here.
bool ef_is_pinfut_name(const TokenTree& t) { return t.is_ident() && t.text == "pinfut"; }

// The argument tokens when the attribute's content (between its brackets) is
// `pinfut`, `pinfut(...)`, `pinfut::pinfut` or `pinfut::pinfut(...)`.
std::optional<TokenStream> ef_pinfut_args(const TokenStream& content) {
  if (content.empty() || !ef_is_pinfut_name(content[0])) return std::nullopt;
  size_t i = 1;
  if (content.size() >= 4 && content[1].is_punct(':') && content[1].spacing == Spacing::Joint &&
      content[2].is_punct(':') && ef_is_pinfut_name(content[3])) {
    i = 4;
  }
  if (i == content.size()) return TokenStream{};
  if (i + 1 == content.size() && content[i].is_group(Delimiter::Parenthesis)) return content[i].stream;
  return std::nullopt;
}

// `mod name { ... }` at `i`: the index of the body, else 0.
size_t ef_inline_mod_body(const TokenStream& level, size_t i) {
  bool is_mod = i + 2 < level.size() && level[i].is_ident("mod") && level[i + 1].is_ident() &&
                level[i + 2].is_group(Delimiter::Brace);
  return is_mod ? i + 2 : 0;
}

// `const NAME` or `static NAME`, after any visibility: its initialiser may
// hold brace groups, so only the `;` ends it.
bool ef_is_value_item(const TokenStream& level, size_t i) {
  if (i < level.size() && level[i].is_ident("pub")) {
    ++i;
    if (i < level.size() && level[i].is_group(Delimiter::Parenthesis)) ++i;
  }
  if (i + 1 >= level.size() || !(level[i].is_ident("const") || level[i].is_ident("static"))) {
    return false;
  }
  const TokenTree& next = level[i + 1];
  return !(next.is_ident("fn") || next.is_ident("unsafe") || next.is_ident("async") ||
           next.is_ident("extern"));
}

TokenStream ef_expand_level(const TokenStream& level, const MacroEntry& entry,
                            std::vector<Expansion>& expansions);

// Copies `level[begin, end)`, an item not for us, expanding inside the body of
// an inline module.
void ef_copy_item(const TokenStream& level, size_t begin, size_t end, const MacroEntry& entry,
                  std::vector<Expansion>& expansions, TokenStream& out) {
  for (size_t k = begin; k < end; ++k) {
    size_t body = ef_inline_mod_body(level, k);
    if (body == 0 || body >= end) {
      out.push_back(level[k]);
      continue;
    }
    out.push_back(level[k]);
    out.push_back(level[k + 1]);
    const TokenTree& group = level[body];
    out.push_back(TokenTree::group(Delimiter::Brace, ef_expand_level(group.stream, entry, expansions),
                                   group.span));
    k = body;
  }
}

TokenStream ef_expand_level(const TokenStream& level, const MacroEntry& entry,
                            std::vector<Expansion>& expansions) {
  TokenStream out;
  size_t i = 0;
  while (i < level.size()) {
    if (!ef_is_outer_attribute(level, i) && ef_inline_mod_body(level, i) == 0) {
      out.push_back(level[i++]);
      continue;
    }
    size_t end = item_end(level, i);
    std::optional<size_t> ours;
    TokenStream args;
    for (size_t j = i; ef_is_outer_attribute(level, j); j += 2) {
      if (auto found = ef_pinfut_args(level[j + 1].stream)) {
        ours = j;
        args = std::move(*found);
        break;
      }
    }
    if (!ours) {
      ef_copy_item(level, i, end, entry, expansions, out);
      i = end;
      continue;
    }
    Expansion e;
    e.attribute = level[*ours].span;
    e.args = std::move(args);
    for (size_t k = i; k < end; ++k) {
      if (k != *ours && k != *ours + 1) e.input.push_back(level[k]);
    }
    e.output = entry(e.args, e.input);
    out.insert(out.end(), e.output.begin(), e.output.end());
    expansions.push_back(std::move(e));
    i = end;
  }
  return out;
}

}  // namespace expand_file_detail

// TODO(item parser): the syntax-tree parser will find item boundaries; until
// it exists, this token-level rule covers traits, impls, structs, enums,
// functions, modules, `use`, `const` and `static` items and macro calls: an
// item ends at its first `;` or after its first brace group (taking a `;`
// right after it, as in `use a::{b, c};`); `const` and `static` items end
// only at their `;`. It misreads a brace group before the body, such as a
// const generic argument `impl T for S<{ N }> {}`.
size_t item_end(const TokenStream& level, size_t begin) {
  size_t i = begin;
  while (expand_file_detail::ef_is_outer_attribute(level, i)) i += 2;
  bool until_semicolon = expand_file_detail::ef_is_value_item(level, i);
  for (; i < level.size(); ++i) {
    if (level[i].is_punct(';')) return i + 1;
    if (!until_semicolon && level[i].is_group(Delimiter::Brace)) {
      return i + 1 < level.size() && level[i + 1].is_punct(';') ? i + 2 : i + 1;
    }
  }
  return level.size();
}

const TokenTree* group_nested_deeper_than(const TokenStream& stream, size_t max_depth) {
  struct Frame {
    const TokenStream* stream;
    size_t next;
  };
  std::vector<Frame> frames = {{&stream, 0}};
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next == top.stream->size()) {
      frames.pop_back();
      continue;
    }
    const TokenTree& t = (*top.stream)[top.next++];
    if (!t.is_group()) continue;
    if (frames.size() > max_depth) return &t;
    frames.push_back({&t.stream, 0});
  }
  return nullptr;
}

ExpandedFile expand_file(const TokenStream& file, const MacroEntry& entry) {
  ExpandedFile result;
  result.tokens = expand_file_detail::ef_expand_level(file, entry, result.expansions);
  return result;
}

}  // namespace pinfut::tools
