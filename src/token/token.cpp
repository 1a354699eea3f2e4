#include "token/token.h"

namespace pinfut {
namespace {

// Only `Strict` and `Reserved` words count for `is_reserved`; a `Weak` one has a keyword number
// but can still be a name.
enum class KeywordClass : uint8_t { Strict, Reserved, Weak, Name };

// Indexed by `Keyword`; the first entry stands for `Keyword::None`.
constexpr KeywordClass kKeywordClasses[] = {
    KeywordClass::Name,
#define PINFUT_KEYWORD(name, text, word_class) KeywordClass::word_class,
#include "token/keywords.def"
#undef PINFUT_KEYWORD
};

// In the order of `Operator`, as both are generated from operators.def.
constexpr std::string_view kOperators[] = {
#define PINFUT_OPERATOR(name, text) text,
#include "token/operators.def"
#undef PINFUT_OPERATOR
};

}  // namespace

std::string_view text_of(Keyword keyword) { return token_detail::kKeywordTexts[static_cast<size_t>(keyword)]; }

bool is_reserved(Keyword keyword) {
  KeywordClass c = kKeywordClasses[static_cast<size_t>(keyword)];
  return keyword != Keyword::None && (c == KeywordClass::Strict || c == KeywordClass::Reserved);
}

std::string_view text_of(Operator op) { return kOperators[static_cast<size_t>(op)]; }

// Grows to the request or to twice the capacity, whichever is larger: with room for 100 tokens,
// asking for 101 reserves 200 and asking for 500 reserves 500. A request that already fits does
// nothing.
void TokenBuffer::reserve(size_t tokens, size_t text_bytes) {
  // Geometric whatever the callers ask for: reserving exactly, call after
  // call, would copy the whole buffer each time.
  if (tokens > tokens_.capacity()) tokens_.reserve(tokens > 2 * tokens_.capacity() ? tokens : 2 * tokens_.capacity());
  if (text_bytes > text_.capacity()) text_.reserve(text_bytes > 2 * text_.capacity() ? text_bytes : 2 * text_.capacity());
}

uint32_t TokenBuffer::add_text(std::string_view text) {
  auto begin = static_cast<uint32_t>(text_.size());
  text_.append(text.data(), text.size());
  return begin;
}

TokenId TokenBuffer::add_ident(std::string_view text, Span span, bool raw, uint32_t origin) {
  Token t;
  t.kind = TokenKind::Ident;
  t.raw = raw;
  // A raw identifier is never a keyword, so `Token::is` does not match `r#type` as `type`.
  t.keyword = raw ? Keyword::None : keyword_of(text);
  t.span = span;
  t.origin = origin;
  t.text_begin = add_text(text);
  t.text_size = static_cast<uint32_t>(text.size());
  return push(t);
}

// The kind is not set here because `Punct` is a token's default.
TokenId TokenBuffer::add_punct(char ch, Spacing spacing, Span span, uint32_t origin) {
  Token t;
  t.punct = ch;
  t.spacing = spacing;
  t.span = span;
  t.origin = origin;
  return push(t);
}

TokenId TokenBuffer::add_literal(std::string_view text, Span span, uint32_t origin) {
  Token t;
  t.kind = TokenKind::Literal;
  t.span = span;
  t.origin = origin;
  t.text_begin = add_text(text);
  t.text_size = static_cast<uint32_t>(text.size());
  return push(t);
}

TokenRange TokenBuffer::add_static(std::span<const Token> run, std::string_view text) {
  auto begin = static_cast<uint32_t>(tokens_.size());
  uint32_t text_begin = add_text(text);
  for (const Token& kept : run) {
    Token& t = tokens_.emplace_back(kept);
    t.end += begin;
    t.text_begin += text_begin;
  }
  return {begin, static_cast<uint32_t>(tokens_.size())};
}

// Until `close_group` runs, `end` is the position right after the group token, so the group reads
// as empty.
TokenId TokenBuffer::open_group(Delimiter delimiter, Span span, uint32_t origin) {
  Token t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter;
  t.span = span;
  t.origin = origin;
  return push(t);
}

// Everything appended since the group was opened becomes its content, so nested groups are closed
// innermost first.
void TokenBuffer::close_group(TokenId group) { tokens_[group.index].end = static_cast<uint32_t>(tokens_.size()); }

void TokenBuffer::add_op(std::string_view op, Span span) {
  // For `->` this adds a joint `-` and an alone `>`. Empty text adds nothing.
  for (size_t i = 0; i < op.size(); ++i) add_punct(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span);
}

TokenId TokenBuffer::add_copy(const TokenBuffer& from, TokenId token) {
  TokenRange range = from.whole(token);
  return {add_copies(from, range).begin};
}

// Groups in the range must lie in it whole. `push` is avoided because it would reset each group's
// `end` to the next position.
TokenRange TokenBuffer::add_copies(const TokenBuffer& from, TokenRange range) {
  auto begin = static_cast<uint32_t>(tokens_.size());
  // `from` may be this buffer: no reference into it survives a push.
  if (range.size() > 1) reserve(tokens_.size() + range.size(), 0);
  for (uint32_t i = range.begin; i < range.end; ++i) {
    Token t = from.tokens_[i];
    // Within one buffer the copy shares the original's text by offset; only text from another
    // buffer is appended.
    if (&from != this && t.text_size != 0) t.text_begin = add_text(from.text(t));
    // Ends are positions: shift them with the copy.
    t.end = t.end - range.begin + begin;
    // With 10 to 14 copied to position 50, a group ending at 14 now ends at 54.
    tokens_.push_back(t);
  }
  return {begin, static_cast<uint32_t>(tokens_.size())};
}

bool TokenBuffer::is_word(TokenId id, std::string_view word) const {
  const Token& t = tokens_[id.index];
  return t.kind == TokenKind::Ident && !t.raw && text(t) == word;
}

void TokenBuffer::set_text(TokenId id, std::string_view text) {
  Token& t = tokens_[id.index];
  // New bytes are appended rather than written over the old ones, which copies of this token may
  // still use. `t` stays valid, since only the text grows.
  t.text_begin = add_text(text);
  t.text_size = static_cast<uint32_t>(text.size());
  if (t.kind == TokenKind::Ident) t.keyword = t.raw ? Keyword::None : keyword_of(text);
  t.origin = kNoOrigin;
}

size_t count_top_level(const TokenBuffer& tokens, TokenRange range) {
  size_t n = 0;
  // Stepping to `end` passes a group's content: `a (b c) d` is stored as five tokens but counts as
  // three.
  for (uint32_t i = range.begin; i < range.end; i = tokens.at(i).end) ++n;
  return n;
}

bool same_tokens(const TokenBuffer& a, TokenRange ra, const TokenBuffer& b, TokenRange rb) {
  if (ra.size() != rb.size()) return false;
  for (uint32_t k = 0; k < ra.size(); ++k) {
    const Token& s = a.at(ra.begin + k);
    const Token& t = b.at(rb.begin + k);
    if (s.kind != t.kind || s.end - ra.begin != t.end - rb.begin) return false;
    switch (s.kind) {
      case TokenKind::Ident:
        if (s.raw != t.raw || a.text(s) != b.text(t)) return false;
        break;
      case TokenKind::Literal:
        if (a.text(s) != b.text(t)) return false;
        break;
      case TokenKind::Punct:
        if (s.punct != t.punct || s.spacing != t.spacing) return false;
        break;
      case TokenKind::Group:
        if (s.delimiter != t.delimiter) return false;
        break;
    }
  }
  return true;
}

namespace {

// Tokens of a level are separated by a space, but after a joint punct; a
// group's delimiters hug its content.
void append_text(std::string& out, const TokenBuffer& tokens, TokenRange range) {
  // The groups open around position `i`, innermost last, by their ends.
  std::vector<uint32_t> open;
  bool first_in_level = true;
  bool after_joint = false;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    const Token& t = tokens.at(i);
    if (!first_in_level && !after_joint) out += ' ';
    first_in_level = false;
    after_joint = false;
    switch (t.kind) {
      case TokenKind::Ident:
        if (t.raw) out += "r#";
        out += tokens.text(t);
        break;
      case TokenKind::Literal:
        out += tokens.text(t);
        break;
      case TokenKind::Punct:
        out += t.punct;
        after_joint = t.spacing == Spacing::Joint;
        break;
      case TokenKind::Group:
        if (char c = open_char(t.delimiter)) out += c;
        open.push_back(i);
        first_in_level = true;
        break;
    }
    // Close every group that ends after this token.
    while (!open.empty() && tokens.at(open.back()).end == i + 1) {
      if (char c = close_char(tokens.at(open.back()).delimiter)) out += c;
      open.pop_back();
      first_in_level = false;
      after_joint = false;
    }
  }
}

}  // namespace

std::string to_string(const TokenBuffer& tokens, TokenRange range) {
  std::string out;
  append_text(out, tokens, range);
  return out;
}

// For a group, `whole` takes in its content, so it prints complete.
std::string to_string(const TokenBuffer& tokens, TokenId token) { return to_string(tokens, tokens.whole(token)); }

}  // namespace pinfut
