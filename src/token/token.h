// The token model of the compiler's procedural-macro interface, mirrored
// exactly: a token tree is an identifier, one punctuation character, a literal
// kept as its source text, or a delimited group holding a token stream.
// Multi-character operators are chains of joint punctuation.
#ifndef PINFUT_TOKEN_TOKEN_H_
#define PINFUT_TOKEN_TOKEN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "token/span.h"

namespace pinfut {

enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };

// `None` is the invisible delimiter the compiler puts around a `macro_rules!`
// fragment such as `$t:ty`.
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };

// `Joint`: the next token is punctuation that continues this operator.
enum class Spacing : uint8_t { Alone, Joint };

// Index of a token in the input the engine was called with, kept by tokens the
// engine copies unchanged so that the caller can hand back the original token.
inline constexpr uint32_t kNoOrigin = UINT32_MAX;

struct TokenTree;
using TokenStream = std::vector<TokenTree>;

// Nesting costs heap, not stack: destroying, copying, comparing and printing
// a token tree take constant stack whatever its depth, so that a tree of any
// shape the compiler or the lexer hands over can at least be torn down. (The
// parser and the passes recurse; the entry bounds the depth they see.)
struct TokenTree {
  TokenKind kind = TokenKind::Punct;
  // Punct: the character.
  char punct = 0;
  Spacing spacing = Spacing::Alone;
  // Ident: written `r#text`. The raw flag is part of identity: `r#x != x`.
  bool raw = false;
  Delimiter delimiter = Delimiter::Parenthesis;
  Span span;
  // Set only while the token is exactly the input token it was copied from
  // (same kind and text); never set for groups.
  uint32_t origin = kNoOrigin;
  // Ident: the name without `r#`. Literal: the literal's source text.
  std::string text;
  // Group: the tokens between the delimiters.
  TokenStream stream;

  // Leaves, the common case, are copied, moved and destroyed inline; only a
  // group's content takes the out-of-line path.
  TokenTree() = default;
  TokenTree(const TokenTree& other)
      : kind(other.kind),
        punct(other.punct),
        spacing(other.spacing),
        raw(other.raw),
        delimiter(other.delimiter),
        span(other.span),
        origin(other.origin) {
    // Punctuation, groups and the tokens of syntax nodes that are not leaves
    // have no text; skipping it skips a library call per copy.
    if (!other.text.empty()) text = other.text;
    if (!other.stream.empty()) copy_content(other.stream);
  }
  TokenTree(TokenTree&& other) noexcept
      : kind(other.kind),
        punct(other.punct),
        spacing(other.spacing),
        raw(other.raw),
        delimiter(other.delimiter),
        span(other.span),
        origin(other.origin),
        stream(std::move(other.stream)) {
    if (!other.text.empty()) text = std::move(other.text);
  }
  TokenTree& operator=(const TokenTree& other) {
    if (this != &other) *this = TokenTree(other);
    return *this;
  }
  TokenTree& operator=(TokenTree&& other) noexcept {
    if (this == &other) return *this;
    // Destroyed last, since `other` may lie inside it; each of its tokens
    // flattens its own content.
    TokenStream old = std::move(stream);
    kind = other.kind;
    punct = other.punct;
    spacing = other.spacing;
    raw = other.raw;
    delimiter = other.delimiter;
    span = other.span;
    origin = other.origin;
    if (!text.empty() || !other.text.empty()) text = std::move(other.text);
    stream = std::move(other.stream);
    return *this;
  }
  ~TokenTree() {
    if (!stream.empty()) release_content();
  }

  static TokenTree ident(std::string_view text, Span span, bool raw = false);
  static TokenTree punct_char(char ch, Spacing spacing, Span span);
  static TokenTree literal(std::string_view text, Span span);
  static TokenTree group(Delimiter delimiter, TokenStream stream, Span span);

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }

  // A plain (non-raw) identifier with exactly this text.
  bool is_ident(std::string_view name) const {
    return kind == TokenKind::Ident && !raw && text == name;
  }
  bool is_punct(char ch) const { return kind == TokenKind::Punct && punct == ch; }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter == d; }

  // Structural equality of kind, text, spacing and delimiters, recursively;
  // spans and origins are ignored.
  bool same_tokens(const TokenTree& other) const;

 private:
  // Copies `from` into the empty `stream`.
  void copy_content(const TokenStream& from);
  // Destroys `stream` one level at a time.
  void release_content() noexcept;
};

// Same tokens, ignoring spans.
bool same_tokens(const TokenStream& a, const TokenStream& b);

// Walks two streams side by side, without recursion, and tells whether
// `match(x, y, i)` holds for every position: `x` and `y` are the parallel
// streams being walked and `i` the index in both. `match` compares the two
// tokens shallowly (for groups: their delimiter, span and so on); the walk
// itself compares kinds and stream lengths and enters the groups.
template <class Match>
bool streams_match(const TokenStream& a, const TokenStream& b, Match match) {
  if (a.size() != b.size()) return false;
  std::vector<std::pair<const TokenStream*, const TokenStream*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    for (size_t i = 0; i < x->size(); ++i) {
      const TokenTree& s = (*x)[i];
      const TokenTree& t = (*y)[i];
      if (s.kind != t.kind || !match(*x, *y, i)) return false;
      if (s.is_group()) {
        if (s.stream.size() != t.stream.size()) return false;
        pending.push_back({&s.stream, &t.stream});
      }
    }
  }
  return true;
}

// The first group, in source order, nested more than `max_depth` groups deep
// (a group at the top level of `stream` is one deep), or null.
const TokenTree* find_group_deeper_than(const TokenStream& stream, size_t max_depth);

// Every token tree of `stream` at any depth, each group counted once.
size_t count_token_trees(const TokenStream& stream);

// Appends the tokens of a multi-character operator such as "::" or "->":
// every character but the last is joint.
void append_punct(TokenStream& out, std::string_view op, Span span);

// The text of a token as written in Rust source (`r#x`, `::` per character,
// groups with their delimiters and content separated by spaces).
std::string to_string(const TokenTree& token);
std::string to_string(const TokenStream& stream);

}  // namespace pinfut

#endif  // PINFUT_TOKEN_TOKEN_H_
