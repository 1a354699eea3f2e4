#include "syntax/invisible_groups.h"

#include <array>
#include <string_view>
#include <utility>

namespace pinfut {
namespace {

bool is_lifetime_tokens(const TokenStream& s) {
  return s.size() == 2 && s[0].is_punct('\'') && s[1].is_ident();
}

bool is_visibility_tokens(const TokenStream& s) {
  return !s.empty() && s[0].is_ident("pub") && (s.size() == 1 || (s.size() == 2 && s[1].is_group(Delimiter::Parenthesis)));
}

// `a::b::C` with an optional leading `::`; no generic arguments.
bool is_plain_path_tokens(const TokenStream& s) {
  size_t i = 0;
  bool expect_segment = true;
  if (s.size() >= 2 && s[0].is_punct(':') && s[1].is_punct(':')) i = 2;
  for (; i < s.size(); ++i) {
    if (expect_segment) {
      if (!s[i].is_ident()) return false;
      expect_segment = false;
    } else {
      if (!(s[i].is_punct(':') && i + 1 < s.size() && s[i + 1].is_punct(':'))) return false;
      ++i;
      expect_segment = true;
    }
  }
  return !s.empty() && !expect_segment;
}

// A whole item (`$i:item`), found by the keyword after its attributes and
// visibility.
bool is_item_tokens(const TokenStream& s) {
  static constexpr std::array<std::string_view, 14> kItemKeywords = {
      "fn", "const", "async", "unsafe", "extern", "type", "struct", "enum", "union", "impl", "trait", "use", "mod", "static"};
  size_t i = 0;
  while (i + 1 < s.size() && s[i].is_punct('#') && s[i + 1].is_group(Delimiter::Bracket)) i += 2;
  if (i < s.size() && s[i].is_ident("pub")) {
    ++i;
    if (i < s.size() && s[i].is_group(Delimiter::Parenthesis)) ++i;
  }
  if (i >= s.size() || !s[i].is_ident()) return false;
  for (std::string_view k : kItemKeywords) {
    if (s[i].is_ident(k)) return i + 1 < s.size();
  }
  return false;
}

bool splices_unchanged(const TokenStream& content) {
  return content.size() <= 1 || is_lifetime_tokens(content) || is_visibility_tokens(content) ||
         is_plain_path_tokens(content) || is_item_tokens(content);
}

void open_groups_in(TokenStream& tokens, bool inside_attribute) {
  TokenStream out;
  bool changed = false;
  // Whether the previous tokens were `#` or `#` `!`, read before they move.
  bool after_hash = false;
  bool after_hash_bang = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    TokenTree& t = tokens[i];
    bool attribute_body = t.is_group(Delimiter::Bracket) && (after_hash || after_hash_bang);
    after_hash_bang = after_hash && t.is_punct('!');
    after_hash = t.is_punct('#');
    if (t.is_group()) {
      open_groups_in(t.stream, inside_attribute || attribute_body);
      if (t.is_group(Delimiter::None) && (inside_attribute || splices_unchanged(t.stream))) {
        if (!changed) {
          out.reserve(tokens.size() + t.stream.size());
          for (size_t j = 0; j < i; ++j) out.push_back(std::move(tokens[j]));
          changed = true;
        }
        for (TokenTree& inner : t.stream) out.push_back(std::move(inner));
        continue;
      }
    }
    if (changed) out.push_back(std::move(t));
  }
  if (changed) tokens = std::move(out);
}

bool has_invisible_group(const TokenStream& tokens) {
  for (const TokenTree& t : tokens) {
    if (t.is_group(Delimiter::None) || (t.is_group() && has_invisible_group(t.stream))) return true;
  }
  return false;
}

}  // namespace

bool open_transparent_groups(TokenStream& tokens) {
  if (!has_invisible_group(tokens)) return false;
  open_groups_in(tokens, false);
  return true;
}

bool contains_invisible_group(const TokenStream& tokens) { return has_invisible_group(tokens); }

}  // namespace pinfut
