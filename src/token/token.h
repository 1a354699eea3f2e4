// The token model of the compiler's procedural-macro interface, stored flat.
//
// A token is an identifier, one punctuation character, a literal kept as its
// source text, or a delimited group. Multi-character operators are chains of
// joint punctuation. All tokens of one expansion live in one `TokenBuffer`
// and are named by `TokenId`, a plain index: the inputs the engine was
// called with, stored once, then every token the engine generates.
//
// A group is a range, not an owner: its token is followed by its content, in
// pre-order, and `end` says where the group stops. Walking one level of a
// stream is stepping from a token to its `end`; walking everything inside a
// group is a loop over a contiguous range. Nothing recurses, nothing is torn
// down token by token.
#ifndef PINFUT_TOKEN_TOKEN_H_
#define PINFUT_TOKEN_TOKEN_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "token/span.h"

namespace pinfut {

enum class TokenKind : uint8_t { Ident, Punct, Literal, Group };

// The delimiters and spacings of bridge/records.def, each enumerator's value
// its code in the C ABI's buffers. `Delimiter::None` is the invisible
// delimiter the compiler puts around a `macro_rules!` fragment such as
// `$t:ty`; `Spacing::Joint`: the next token is punctuation that continues
// this operator.
enum class Delimiter : uint8_t {
#define PINFUT_DELIMITER(Name, code, open, close) Name = code,
#include "bridge/records.def"
};

enum class Spacing : uint8_t {
#define PINFUT_SPACING(Name, code) Name = code,
#include "bridge/records.def"
};

// A delimiter's characters; 0 for the invisible one.
constexpr char open_char(Delimiter delimiter) {
  switch (delimiter) {
#define PINFUT_DELIMITER(Name, code, open, close) \
  case Delimiter::Name:                           \
    return open;
#include "bridge/records.def"
  }
  return 0;
}
constexpr char close_char(Delimiter delimiter) {
  switch (delimiter) {
#define PINFUT_DELIMITER(Name, code, open, close) \
  case Delimiter::Name:                           \
    return close;
#include "bridge/records.def"
  }
  return 0;
}
// The delimiter `c` opens or closes, or `None` when it is no delimiter's.
constexpr Delimiter delimiter_opened_by(char c) {
#define PINFUT_DELIMITER(Name, code, open, close) \
  if ((open) != 0 && c == (open)) return Delimiter::Name;
#include "bridge/records.def"
  return Delimiter::None;
}
constexpr Delimiter delimiter_closed_by(char c) {
#define PINFUT_DELIMITER(Name, code, open, close) \
  if ((close) != 0 && c == (close)) return Delimiter::Name;
#include "bridge/records.def"
  return Delimiter::None;
}

// The words of keywords.def; `None` for every other identifier.
enum class Keyword : uint8_t {
  None,
#define PINFUT_KEYWORD(name, text, word_class) name,
#include "token/keywords.def"
#undef PINFUT_KEYWORD
};

namespace token_detail {

// The words of keywords.def by Keyword, the first standing for None.
inline constexpr std::string_view kKeywordTexts[] = {
    "",
#define PINFUT_KEYWORD(name, text, word_class) text,
#include "token/keywords.def"
#undef PINFUT_KEYWORD
};
inline constexpr size_t kKeywordCount = sizeof(kKeywordTexts) / sizeof(kKeywordTexts[0]);
static_assert(kKeywordCount < 256, "keywords are numbered by a byte");
inline constexpr size_t kLongestKeyword = 11;  // `macro_rules`

constexpr uint32_t keyword_hash(std::string_view text) {
  auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(text[i])); };
  uint32_t h = static_cast<uint32_t>(text.size());
  h = h * 31 + at(0);
  h = h * 31 + at(text.size() - 1);
  h = h * 31 + at(text.size() / 2);
  return h;
}

// Open addressing over keyword numbers, 0 for an empty slot; at most a
// quarter full, so most identifiers are turned away by their first probe.
struct KeywordTable {
  static constexpr uint32_t kSlots = 512;
  uint8_t slots[kSlots] = {};

  constexpr KeywordTable() {
    for (size_t k = 1; k < kKeywordCount; ++k) {
      uint32_t i = keyword_hash(kKeywordTexts[k]) % kSlots;
      while (slots[i] != 0) i = (i + 1) % kSlots;
      slots[i] = static_cast<uint8_t>(k);
    }
  }
};
inline constexpr KeywordTable kKeywordTable;

}  // namespace token_detail

// The keyword of a plain identifier with this text, or `None`: at run time
// for every identifier added, and when the engine is compiled for the token
// builder's templates.
constexpr Keyword keyword_of(std::string_view text) {
  using token_detail::KeywordTable;
  if (text.empty() || text.size() > token_detail::kLongestKeyword) return Keyword::None;
  for (uint32_t i = token_detail::keyword_hash(text) % KeywordTable::kSlots;; i = (i + 1) % KeywordTable::kSlots) {
    uint8_t k = token_detail::kKeywordTable.slots[i];
    if (k == 0) return Keyword::None;
    // Compared here rather than by a call: every identifier added comes
    // through, and the words are a few bytes long.
    std::string_view word = token_detail::kKeywordTexts[k];
    if (word.size() != text.size()) continue;
    size_t same = 0;
    while (same < word.size() && word[same] == text[same]) ++same;
    if (same == word.size()) return static_cast<Keyword>(k);
  }
}
std::string_view text_of(Keyword keyword);
// A strict or reserved keyword: a plain identifier that can name nothing.
bool is_reserved(Keyword keyword);

// The operators of operators.def.
enum class Operator : uint8_t {
#define PINFUT_OPERATOR(name, text) name,
#include "token/operators.def"
#undef PINFUT_OPERATOR
};
std::string_view text_of(Operator op);
// The operator's first character, without a call: the parser tests it first.
constexpr char first_char_of(Operator op) {
  constexpr char kFirst[] = {
#define PINFUT_OPERATOR(name, text) text[0],
#include "token/operators.def"
#undef PINFUT_OPERATOR
  };
  return kFirst[static_cast<size_t>(op)];
}

// An input token's index in the input the engine was called with. Kept by a
// token exactly as long as it is that input token (same kind and text), so
// that the caller can hand back the original.
inline constexpr uint32_t kNoOrigin = UINT32_MAX;

// A token's position in its buffer. Trivially copyable; pass by value.
struct TokenId {
  static constexpr uint32_t kInvalid = UINT32_MAX;
  uint32_t index = kInvalid;

  constexpr bool valid() const { return index != kInvalid; }
  constexpr bool operator==(const TokenId&) const = default;
  constexpr auto operator<=>(const TokenId&) const = default;
};

// Tokens `begin` up to (not including) `end` of one buffer: one level of a
// stream and, inside its groups, everything they hold.
struct TokenRange {
  uint32_t begin = 0;
  uint32_t end = 0;

  constexpr bool empty() const { return begin >= end; }
  constexpr uint32_t size() const { return end > begin ? end - begin : 0; }
};

struct Token {
  TokenKind kind = TokenKind::Punct;
  // Punct.
  Spacing spacing = Spacing::Alone;
  // Group.
  Delimiter delimiter = Delimiter::Parenthesis;
  // Ident: written `r#text`. The raw flag is part of identity: `r#x != x`.
  bool raw = false;
  // Ident: the keyword of a plain identifier, `None` for a raw one.
  Keyword keyword = Keyword::None;
  // Punct: the character.
  char punct = 0;
  Span span;
  uint32_t origin = kNoOrigin;
  // Ident (the name without `r#`) and Literal (its source text): a range of
  // the buffer's text.
  uint32_t text_begin = 0;
  uint32_t text_size = 0;
  // The position after this token: for a group, after its content.
  uint32_t end = 0;

  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }
  // A plain identifier that is this keyword (`Keyword::None` matches none).
  bool is(Keyword k) const { return kind == TokenKind::Ident && keyword == k && k != Keyword::None; }
  bool is_punct(char ch) const { return kind == TokenKind::Punct && punct == ch; }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && delimiter == d; }
};

// Copied on every print and kept for every token of an expansion.
static_assert(sizeof(Token) == 32, "keep Token to two 16-byte moves");

class TokenBuffer {
 public:
  TokenBuffer() = default;
  TokenBuffer(const TokenBuffer&) = delete;
  TokenBuffer& operator=(const TokenBuffer&) = delete;
  TokenBuffer(TokenBuffer&&) noexcept = default;
  TokenBuffer& operator=(TokenBuffer&&) noexcept = default;

  // Room for this many tokens and bytes of text in all, growing
  // geometrically.
  void reserve(size_t tokens, size_t text_bytes);

  // Appending. Every function returns the new token's id.
  TokenId add_ident(std::string_view text, Span span, bool raw = false, uint32_t origin = kNoOrigin);
  TokenId add_punct(char ch, Spacing spacing, Span span, uint32_t origin = kNoOrigin);
  TokenId add_literal(std::string_view text, Span span, uint32_t origin = kNoOrigin);
  // A group token; what is appended until `close_group(group)` is its content.
  TokenId open_group(Delimiter delimiter, Span span, uint32_t origin = kNoOrigin);
  void close_group(TokenId group);
  // The tokens of an operator such as "::" or "->": every character but the
  // last joint.
  void add_op(std::string_view op, Span span);
  // Text for tokens appended whole: its offset in the buffer's text.
  uint32_t add_text(std::string_view text);
  // A token appended as it is, for a producer of many (the lexer): its text
  // was added with `add_text`, an identifier's keyword is `keyword_of` its
  // text unless it is raw; `end` is set here.
  TokenId add_token(const Token& token) { return push(token); }
  // A copy of the one token `id` of this buffer; a group copied so is empty
  // until `close_group`, its content being what is appended next.
  TokenId add_token_copy(TokenId id) {
    auto index = static_cast<uint32_t>(tokens_.size());
    // Copied whole, straight from its slot (push_back copes with the slot
    // moving when the buffer grows).
    tokens_.push_back(tokens_[id.index]);
    tokens_.back().end = index + 1;
    return {index};
  }
  // Tokens kept in static storage, appended as they are: each token's text
  // range is one of `text`, its `end` counted from the first token, as a
  // range of this buffer has them counted from its start (a template's fixed
  // run, read when the engine was compiled). Returns their range.
  TokenRange add_static(std::span<const Token> run, std::string_view text);
  // A copy of `token` of `from` (which may be this buffer), a group with its
  // whole content; spans and origins are kept.
  TokenId add_copy(const TokenBuffer& from, TokenId token);
  // A copy of the tokens of `range` of `from`, as `add_copy` of each.
  TokenRange add_copies(const TokenBuffer& from, TokenRange range);

  // Access.
  size_t size() const { return tokens_.size(); }
  const Token& operator[](TokenId id) const { return tokens_[id.index]; }
  const Token& at(uint32_t index) const { return tokens_[index]; }
  std::string_view text(TokenId id) const { return text(tokens_[id.index]); }
  std::string_view text(const Token& token) const { return {text_.data() + token.text_begin, token.text_size}; }
  // The token after `id` at the same level: past a group's content.
  TokenId next(TokenId id) const { return {tokens_[id.index].end}; }
  // The content of a group.
  TokenRange content(TokenId group) const { return {group.index + 1, tokens_[group.index].end}; }
  // The group token itself and its content.
  TokenRange whole(TokenId token) const { return {token.index, tokens_[token.index].end}; }
  // A plain identifier with exactly this text.
  bool is_word(TokenId id, std::string_view word) const;

  // In-place changes. A changed token is no input token any more: its origin
  // is cleared. The span may change alone: an input token handed back at
  // another span is still that token.
  void set_text(TokenId id, std::string_view text);
  void set_span(TokenId id, Span span) { tokens_[id.index].span = span; }

 private:
  // Inline: printing pushes every token of the output.
  TokenId push(const Token& token) {
    auto index = static_cast<uint32_t>(tokens_.size());
    Token& t = tokens_.emplace_back(token);
    t.end = index + 1;
    return {index};
  }

  std::vector<Token> tokens_;
  std::string text_;
};

// Iterates the tokens of one level of a range: a group is one step.
class TokenLevel {
 public:
  class Iterator {
   public:
    Iterator(const TokenBuffer* tokens, uint32_t at) : tokens_(tokens), at_(at) {}
    TokenId operator*() const { return {at_}; }
    Iterator& operator++() {
      at_ = tokens_->at(at_).end;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ < other.at_; }

   private:
    const TokenBuffer* tokens_;
    uint32_t at_;
  };

  TokenLevel(const TokenBuffer& tokens, TokenRange range) : tokens_(&tokens), range_(range) {}
  Iterator begin() const { return {tokens_, range_.begin}; }
  Iterator end() const { return {tokens_, range_.end}; }

 private:
  const TokenBuffer* tokens_;
  TokenRange range_;
};

// The number of tokens at the top level of `range`.
size_t count_top_level(const TokenBuffer& tokens, TokenRange range);

// Same tokens (kind, text, spacing, delimiters, nesting) in two ranges,
// ignoring spans and origins.
bool same_tokens(const TokenBuffer& a, TokenRange ra, const TokenBuffer& b, TokenRange rb);

// The text of tokens as written in Rust source (`r#x`, `::` per character,
// groups with their delimiters and content separated by spaces).
std::string to_string(const TokenBuffer& tokens, TokenRange range);
std::string to_string(const TokenBuffer& tokens, TokenId token);

}  // namespace pinfut

#endif  // PINFUT_TOKEN_TOKEN_H_
