#include "lexer/lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "lexer/escape.h"
#include "lexer/unicode.h"
#include "token/chars.h"

namespace pinfut {
namespace lexer_cpp {
namespace {

using escape::QuoteKind;

// Stands for "no character" where a look-ahead runs past the end.
constexpr char32_t kEof = 0x110000;

// What a byte can begin; the lexer dispatches on this once per token.
enum class ByteClass : uint8_t {
  Unknown,
  Whitespace,
  IdentStart,
  Digit,
  Punct,
  Slash,  // punctuation, or the start of a comment
  Open,
  Close,
  Quote,
  DoubleQuote,
  NonAscii,
};

constexpr std::array<ByteClass, 256> make_byte_classes() {
  std::array<ByteClass, 256> classes{};
  auto set = [&classes](std::string_view chars, ByteClass c) {
    for (char ch : chars) classes[static_cast<unsigned char>(ch)] = c;
  };
  for (int b = 0x80; b < 0x100; ++b) classes[static_cast<size_t>(b)] = ByteClass::NonAscii;
  set(" \t\n\r\v\f", ByteClass::Whitespace);
  set(kWordStartChars, ByteClass::IdentStart);
  set(kDigitChars, ByteClass::Digit);
  // Of the punctuation characters, `/` and `'` start other tokens too.
  set(kPunctChars, ByteClass::Punct);
  set("/", ByteClass::Slash);
  set("([{", ByteClass::Open);
  set(")]}", ByteClass::Close);
  set("'", ByteClass::Quote);
  set("\"", ByteClass::DoubleQuote);
  return classes;
}

constexpr std::array<ByteClass, 256> kByteClasses = make_byte_classes();

ByteClass class_of(unsigned char b) { return kByteClasses[b]; }

bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }

constexpr std::array<bool, 256> make_ascii_ident_continue() {
  std::array<bool, 256> continues{};
  for (size_t b = 0; b < 256; ++b) {
    continues[b] = kByteClasses[b] == ByteClass::IdentStart || kByteClasses[b] == ByteClass::Digit;
  }
  return continues;
}

// A table of its own: the identifier scan, the hottest loop, is one load and
// one test a byte.
constexpr std::array<bool, 256> kAsciiIdentContinue = make_ascii_ident_continue();

bool is_ascii_ident_continue(unsigned char b) { return kAsciiIdentContinue[b]; }

bool is_ident_start(char32_t c) {
  if (c < 0x80) return class_of(static_cast<unsigned char>(c)) == ByteClass::IdentStart;
  return c != kEof && unicode::is_xid_start(c);
}

int utf8_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

enum class DocStyle : uint8_t { None, Outer, Inner };

// Which names a raw identifier may not spell: path roots keep their meaning
// even when written raw, so the compiler refuses them.
bool can_be_raw(std::string_view name) {
  return name != "_" && name != "crate" && name != "self" && name != "super" && name != "Self";
}

// A character as messages show it: in backticks, invisible ones escaped.
std::string shown(const char* p) {
  std::string out = "`";
  escape::append_escape_debug(out, std::string_view(p, static_cast<size_t>(utf8_length(
                                                            static_cast<unsigned char>(*p)))));
  out += '`';
  return out;
}

// Text as the compiler holds it: source files are read with CRLF line ends
// turned into LF.
void append_normalized(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
}

// The bytes of `[from, to)` that continue a multi-byte character, and so
// take no column of their own.
uint32_t continuation_bytes(const char* from, const char* to) {
  constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  uint32_t count = 0;
  const char* q = from;
  for (; to - q >= 8; q += 8) {
    uint64_t word;
    std::memcpy(&word, q, 8);
    if ((word & kHighBits) == 0) continue;
    // `10xxxxxx`: the high bit set and the next one clear, in every byte at
    // once; the multiplication sums the bytes' flags into the top byte.
    uint64_t continuations = (word & ~(word << 1) & kHighBits) >> 7;
    count += static_cast<uint32_t>((continuations * kEveryByte) >> 56);
  }
  // The tail is mostly ASCII too: seen in the last word, which overlaps
  // what was counted already, it is done with when that word is.
  if (q < to && to - from >= 8) {
    uint64_t word;
    std::memcpy(&word, to - 8, 8);
    if ((word & kHighBits) == 0) return count;
  }
  for (; q < to; ++q) count += (static_cast<unsigned char>(*q) & 0xC0) == 0x80;
  return count;
}

// Turns a byte offset into a line/column position by reading the source from
// its start; only an error's position is found so.
SourcePosition position_from_start(const char* source, uint32_t start, const char* at) {
  SourcePosition position;
  position.offset = start;
  for (const char* q = source + start; q < at; ++q) {
    auto b = static_cast<unsigned char>(*q);
    if (b == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((b & 0xC0) != 0x80) {
      ++position.column;
    }
  }
  position.offset = static_cast<uint32_t>(at - source);
  return position;
}

struct OpenGroup {
  char close;
  TokenId token;
  uint32_t range;     // the group's entry in the ranges
  const char* open;   // the opening delimiter
};

class Lexer {
 public:
  Lexer(std::string_view source, uint32_t first_index, Edition edition, TokenBuffer& out)
      : source_(source.data()),
        end_(source.data() + source.size()),
        bom_(source.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0),
        p_(source_ + bom_),
        first_index_(first_index),
        since_2021_(edition >= Edition::Rust2021),
        since_2024_(edition >= Edition::Rust2024),
        line_origin_(p_),
        out_(out) {
    // Typical Rust has a token every four to eight bytes: reserving for the
    // dense end avoids most regrowth (a copy of every token), and what is
    // not filled is never touched.
    size_t expected = std::min<size_t>(source.size() / 5, size_t{1} << 20);
    ranges_.reserve(expected);
    // The text is a copy of the source and the doc strings, which may be
    // half the source again.
    out_.reserve(out_.size() + expected, source.size() + source.size() / 2 + 8);
  }

  LexedPiece run();

 private:
  bool failed() const { return error_at_ != nullptr; }
  // Building messages is kept out of line, away from the hot paths.
  [[gnu::cold, gnu::noinline]] void fail(const char* at, std::string_view message,
                                         std::string_view more = {}, std::string_view end = {}) {
    if (failed()) return;
    error_at_ = at;
    error_message_.append(message).append(more).append(end);
  }
  // The message ends with the character at `ch`, shown in backticks.
  [[gnu::cold, gnu::noinline]] void fail_showing(const char* at, std::string_view message, const char* ch) {
    fail(at, message, shown(ch));
  }
  [[gnu::cold, gnu::noinline]] void fail_mismatched(const OpenGroup& group);
  [[gnu::cold, gnu::noinline]] void fail_guarded(const char* start);

  unsigned char byte_at(const char* q) const { return q < end_ ? static_cast<unsigned char>(*q) : 0; }
  char32_t char_at(const char* q, int& length) const {
    if (q >= end_) {
      length = 0;
      return kEof;
    }
    return unicode::decode_utf8(q, length);
  }
  const char* next_char(const char* q) const { return q + utf8_length(static_cast<unsigned char>(*q)); }
  bool ident_starts_at(const char* q) const {
    int length;
    return is_ident_start(char_at(q, length));
  }
  const char* skip_ident_chars(const char* q) const;
  const char* skip_ascii_ident_chars(const char* q) const {
    while (q < end_ && is_ascii_ident_continue(static_cast<unsigned char>(*q))) ++q;
    return q;
  }
  const char* skip_suffix(const char* q) const { return ident_starts_at(q) ? skip_ident_chars(q) : q; }
  DocStyle line_doc_style(const char* comment) const;
  DocStyle block_doc_style(const char* comment) const;
  const char* block_comment_end(const char* comment) const;

  // Positions. Every line break and every multi-byte character before `p`
  // must have been passed to `track` (whitespace counts its own line
  // breaks): then `p`'s column is its distance from `line_origin_`.
  // Inlined, as the range functions are: they run for every token.
  [[gnu::always_inline]] SourcePosition position_at(const char* p) const {
    return SourcePosition{line_, static_cast<uint32_t>(p - line_origin_) + 1, static_cast<uint32_t>(p - source_)};
  }
  void new_line(const char* after_break) {
    ++line_;
    line_origin_ = after_break;
  }
  // Accounts for the line breaks and multi-byte characters of `[from, to)`.
  void track(const char* from, const char* to);
  // The same for text without line breaks.
  void track_in_line(const char* from, const char* to) { line_origin_ += continuation_bytes(from, to); }

  // Records where a token lies; its tokens carry the span this returns.
  [[gnu::always_inline]] Span add_range(SourcePosition begin, SourcePosition end) {
    auto index = static_cast<uint32_t>(ranges_.size());
    ranges_.push_back(SourceRange{begin, end});
    return Span::input(first_index_ + index);
  }
  // For a token of ASCII characters on one line.
  [[gnu::always_inline]] Span add_line_range(const char* begin, const char* end) {
    SourcePosition b = position_at(begin);
    SourcePosition e{b.line, b.column + static_cast<uint32_t>(end - begin), static_cast<uint32_t>(end - source_)};
    return add_range(b, e);
  }
  // For any token: tracks what it holds.
  Span add_tracked_range(const char* begin, const char* end) {
    SourcePosition b = position_at(begin);
    track(begin, end);
    return add_range(b, position_at(end));
  }
  // For a token on one line.
  Span add_in_line_range(const char* begin, const char* end) {
    SourcePosition b = position_at(begin);
    track_in_line(begin, end);
    return add_range(b, position_at(end));
  }
  // Tokens are built here and appended whole; an identifier's or literal's
  // text is a range of the copy of the source at the start of the buffer's
  // text, or text added for it.
  // False when the text would outgrow its 32-bit offsets.
  bool add_side_bytes(size_t size) {
    side_bytes_ += size;
    return side_bytes_ + static_cast<size_t>(end_ - source_) < UINT32_MAX - 3;
  }
  uint32_t source_text(const char* p) const { return source_text_ + static_cast<uint32_t>(p - source_); }
  void push_text_token(TokenKind kind, uint32_t text_begin, size_t text_size, Span span) {
    Token t;
    t.kind = kind;
    t.span = span;
    t.text_begin = text_begin;
    t.text_size = static_cast<uint32_t>(text_size);
    out_.add_token(t);
  }
  void push_ident(const char* begin, const char* end, bool raw, Span span) {
    Token t;
    t.kind = TokenKind::Ident;
    t.raw = raw;
    t.keyword = raw ? Keyword::None : keyword_of(std::string_view(begin, static_cast<size_t>(end - begin)));
    t.span = span;
    t.text_begin = source_text(begin);
    t.text_size = static_cast<uint32_t>(end - begin);
    out_.add_token(t);
  }
  void push_punct(char ch, Spacing spacing, Span span) {
    Token t;
    t.punct = ch;
    t.spacing = spacing;
    t.span = span;
    out_.add_token(t);
  }
  TokenId push_group(Delimiter delimiter, Span span) {
    Token t;
    t.kind = TokenKind::Group;
    t.delimiter = delimiter;
    t.span = span;
    return out_.add_token(t);
  }
  void push_literal(const char* begin, const char* end) {
    Span span = add_tracked_range(begin, end);
    std::string_view text(begin, static_cast<size_t>(end - begin));
    if (text.find('\r') == std::string_view::npos) {
      push_text_token(TokenKind::Literal, source_text(begin), text.size(), span);
    } else {
      scratch_.clear();
      append_normalized(scratch_, text);
      if (!add_side_bytes(scratch_.size())) return fail(p_, "source too large to lex");
      push_text_token(TokenKind::Literal, out_.add_text(scratch_), scratch_.size(), span);
    }
    p_ = end;
  }

  void skip_shebang();
  void step();
  void skip_whitespace();
  void lex_non_ascii();
  void lex_word();
  void lex_ident(const char* start, const char* after_first);
  void lex_raw_ident();
  void lex_number();
  void check_digits(const char* begin, const char* end, int base);
  void lex_quote();
  void push_lifetime(const char* start, const char* name, const char* end, bool raw);
  const char* single_quoted_end(const char* body) const;
  const char* double_quoted_end(const char* body) const;
  void lex_char(const char* start, const char* body, QuoteKind kind);
  void lex_string(const char* start, const char* quote, QuoteKind kind);
  void lex_raw_string(const char* start, const char* hashes, QuoteKind kind);
  void lex_slash();
  void lex_line_comment();
  void lex_block_comment();
  // `block`: a block comment, which may span lines.
  void push_doc(const char* begin, const char* end, DocStyle style, std::string_view content, bool block);
  void lex_punct();
  void open_group();
  void close_group();

  const char* const source_;
  const char* const end_;
  const uint32_t bom_;
  const char* p_;
  const uint32_t first_index_;
  // What the edition reserves: prefixes, C strings and raw lifetimes from
  // 2021, guarded strings and `##` from 2024.
  const bool since_2021_;
  const bool since_2024_;
  uint32_t line_ = 1;
  const char* line_origin_;
  TokenBuffer& out_;
  // Bytes of text added besides the source (doc strings, literals with
  // CRLF line ends): with the source, the size of the buffer's text, whose
  // offsets are 32 bits.
  size_t side_bytes_ = 0;
  // Text the source does not hold as it is (a doc comment's string, a
  // literal with CRLF line ends), built here before it is added.
  std::string scratch_;
  std::string doc_literal_;
  // Where the buffer's text holds the source, and the name `doc`.
  uint32_t source_text_ = 0;
  uint32_t doc_text_ = 0;
  Keyword doc_keyword_ = Keyword::None;
  std::vector<OpenGroup> open_;
  std::vector<SourceRange> ranges_;
  const char* error_at_ = nullptr;
  std::string error_message_;
};

void Lexer::track(const char* from, const char* to) {
  const char* q = from;
  while (q < to) {
    // Long stretches (comments, strings) are mostly ASCII without line
    // breaks: take those eight bytes at a time.
    if (to - q >= 8) {
      uint64_t word;
      std::memcpy(&word, q, 8);
      uint64_t newline = word ^ 0x0A0A0A0A0A0A0A0AULL;
      bool has_newline = ((newline - 0x0101010101010101ULL) & ~newline & 0x8080808080808080ULL) != 0;
      if (!has_newline && (word & 0x8080808080808080ULL) == 0) {
        q += 8;
        continue;
      }
    }
    auto b = static_cast<unsigned char>(*q++);
    if (b == '\n') {
      new_line(q);
    } else if ((b & 0xC0) == 0x80) {
      // A continuation byte takes no column of its own.
      ++line_origin_;
    }
  }
}

LexedPiece Lexer::run() {
  size_t size = static_cast<size_t>(end_ - source_);
  size_t valid = unicode::valid_utf8_prefix(std::string_view(source_, size));
  if (size >= UINT32_MAX - first_index_) {
    fail(source_, "source too large to lex");
  } else if (valid != size) {
    fail(source_ + valid, "invalid UTF-8");
  } else {
    source_text_ = out_.add_text(std::string_view(source_, size));
    doc_text_ = out_.add_text("doc");
    doc_keyword_ = keyword_of("doc");
    skip_shebang();
  }
  auto begin = static_cast<uint32_t>(out_.size());
  while (!failed() && p_ < end_) {
    // Nearly every token is followed by whitespace: skipped here, it costs
    // no dispatch of its own.
    if (class_of(static_cast<unsigned char>(*p_)) == ByteClass::Whitespace) {
      skip_whitespace();
      if (p_ == end_) break;
    }
    step();
  }
  if (!failed() && (first_index_ > Span::kMaxInputIndex || ranges_.size() > Span::kMaxInputIndex - first_index_)) {
    fail(source_, "source too large to lex");
  }
  if (!failed() && !open_.empty()) {
    fail_showing(open_.back().open, "unclosed delimiter ", open_.back().open);
  }

  LexedPiece out;
  if (failed()) {
    out.error = LexError{position_from_start(source_, bom_, error_at_), std::move(error_message_)};
    out.range = {begin, begin};
    return out;
  }
  out.range = {begin, static_cast<uint32_t>(out_.size())};
  out.ranges = std::move(ranges_);
  return out;
}

// `#!` on the first line is an interpreter line unless what follows it (past
// whitespace and ordinary comments) is `[`, which makes it an inner attribute.
void Lexer::skip_shebang() {
  if (end_ - p_ < 2 || p_[0] != '#' || p_[1] != '!') return;
  const char* q = p_ + 2;
  while (q < end_) {
    int length;
    char32_t c = char_at(q, length);
    if (unicode::is_whitespace(c)) {
      q += length;
    } else if (c == '/' && byte_at(q + 1) == '/' && line_doc_style(q) == DocStyle::None) {
      const void* eol = std::memchr(q, '\n', static_cast<size_t>(end_ - q));
      q = eol ? static_cast<const char*>(eol) : end_;
    } else if (c == '/' && byte_at(q + 1) == '*' && block_doc_style(q) == DocStyle::None) {
      q = block_comment_end(q);
      if (q == nullptr) q = end_;
    } else {
      break;
    }
  }
  if (byte_at(q) == '[') return;
  const void* eol = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
  const char* end = eol ? static_cast<const char*>(eol) : end_;
  track(p_, end);
  p_ = end;
}

void Lexer::step() {
  auto b = static_cast<unsigned char>(*p_);
  switch (class_of(b)) {
    case ByteClass::Whitespace:
      return skip_whitespace();
    case ByteClass::IdentStart:
      return lex_word();
    case ByteClass::Digit:
      return lex_number();
    case ByteClass::Punct:
      return lex_punct();
    case ByteClass::Slash:
      return lex_slash();
    case ByteClass::Open:
      return open_group();
    case ByteClass::Close:
      return close_group();
    case ByteClass::Quote:
      return lex_quote();
    case ByteClass::DoubleQuote:
      return lex_string(p_, p_, QuoteKind::Str);
    case ByteClass::NonAscii:
      return lex_non_ascii();
    case ByteClass::Unknown:
      return fail_showing(p_, "unknown start of token: ", p_);
  }
}

void Lexer::skip_whitespace() {
  const char* q = p_;
  for (;;) {
    if (*q == '\n') new_line(q + 1);
    ++q;
    // Indentation comes in long runs of spaces.
    uint64_t word;
    while (end_ - q >= 8 && (std::memcpy(&word, q, 8), word == 0x2020202020202020ULL)) q += 8;
    if (q == end_ || class_of(static_cast<unsigned char>(*q)) != ByteClass::Whitespace) break;
  }
  p_ = q;
}

void Lexer::lex_non_ascii() {
  int length;
  char32_t c = char_at(p_, length);
  if (unicode::is_whitespace(c)) {
    track(p_, p_ + length);
    p_ += length;
  } else if (unicode::is_xid_start(c)) {
    lex_ident(p_, p_ + length);
  } else {
    fail_showing(p_, "unknown start of token: ", p_);
  }
}

// An identifier, or one of the literal prefixes `r b br c cr`.
void Lexer::lex_word() {
  const char* start = p_;
  unsigned char first = byte_at(p_);
  unsigned char second = byte_at(p_ + 1);
  unsigned char third = byte_at(p_ + 2);
  if (first == 'r') {
    if (second == '#' && ident_starts_at(p_ + 2)) return lex_raw_ident();
    if (second == '#' || second == '"') return lex_raw_string(start, p_ + 1, QuoteKind::Str);
  } else if (first == 'b' || (first == 'c' && since_2021_)) {
    QuoteKind kind = first == 'b' ? QuoteKind::ByteStr : QuoteKind::CStr;
    if (first == 'b' && second == '\'') return lex_char(start, p_ + 2, QuoteKind::Byte);
    if (second == '"') return lex_string(start, p_ + 1, kind);
    if (second == 'r' && (third == '"' || third == '#')) return lex_raw_string(start, p_ + 2, kind);
  }
  lex_ident(start, p_ + 1);
}

const char* Lexer::skip_ident_chars(const char* q) const {
  while (q < end_) {
    auto b = static_cast<unsigned char>(*q);
    if (b < 0x80) {
      if (!is_ascii_ident_continue(b)) break;
      ++q;
      continue;
    }
    int length;
    if (!unicode::is_xid_continue(unicode::decode_utf8(q, length))) break;
    q += length;
  }
  return q;
}

void Lexer::lex_ident(const char* start, const char* after_first) {
  bool ascii = static_cast<unsigned char>(*start) < 0x80;
  const char* end = skip_ascii_ident_chars(after_first);
  if (byte_at(end) >= 0x80) {
    end = skip_ident_chars(end);
    ascii = false;
  }
  std::string_view name(start, static_cast<size_t>(end - start));
  unsigned char next = byte_at(end);
  // Edition 2021 reserves `prefix#`, `prefix"..."` and `prefix'...'`;
  // before it, the identifier ends here and what follows is the next token.
  if ((next == '#' || next == '"' || next == '\'') && since_2021_) {
    return fail(start, "prefix `", name, "` is unknown");
  }
  push_ident(start, end, false, ascii ? add_line_range(start, end) : add_tracked_range(start, end));
  p_ = end;
}

void Lexer::lex_raw_ident() {
  const char* start = p_;
  const char* end = skip_ident_chars(p_ + 2);
  std::string_view name(p_ + 2, static_cast<size_t>(end - (p_ + 2)));
  if (!can_be_raw(name)) return fail(start, "`", name, "` cannot be a raw identifier");
  push_ident(p_ + 2, end, true, add_tracked_range(start, end));
  p_ = end;
}

// Skips digits and `_` separators; `any` tells whether there was a digit.
// Binary and octal literals take decimal digits too, to refuse them after.
const char* skip_digits(const char* q, const char* end, bool hex, bool& any) {
  any = false;
  for (; q < end; ++q) {
    auto b = static_cast<unsigned char>(*q);
    bool digit = is_digit(b) || (hex && ((b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')));
    if (digit) {
      any = true;
    } else if (b != '_') {
      break;
    }
  }
  return q;
}

// Integer and float literals. A `.` belongs to the number only when what
// follows could not start a range (`1..2`), a field or a method (`1.foo()`),
// so `x.0.1` reads as `x`, `.`, `0.1` just as the compiler reads it.
void Lexer::lex_number() {
  const char* start = p_;
  const char* q = p_ + 1;
  int base = 10;
  bool any = true;
  if (*start == '0') {
    unsigned char b = byte_at(q);
    if (b == 'b' || b == 'o' || b == 'x') base = b == 'b' ? 2 : b == 'o' ? 8 : 16;
    if (base != 10) ++q;
  }
  const char* digits = q;
  q = skip_digits(q, end_, base == 16, any);
  if (base != 10 && !any) return fail(start, "no valid digits found for number");

  bool is_float = false;
  bool exponent_digits = true;
  unsigned char b = byte_at(q);
  if (b == '.' && byte_at(q + 1) != '.' && !ident_starts_at(q + 1)) {
    is_float = true;
    ++q;
    if (is_digit(byte_at(q))) q = skip_digits(q, end_, false, any);
    b = byte_at(q);
    if (b == 'e' || b == 'E') {
      b = byte_at(++q);
      if (b == '+' || b == '-') ++q;
      q = skip_digits(q, end_, false, exponent_digits);
    }
  } else if (b == 'e' || b == 'E') {
    is_float = true;
    b = byte_at(++q);
    if (b == '+' || b == '-') ++q;
    q = skip_digits(q, end_, false, exponent_digits);
  }
  const char* suffix = q;
  q = skip_suffix(q);

  if (!exponent_digits) return fail(start, "expected at least one digit in exponent");
  if (is_float && base != 10) {
    return fail(start, base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal", " float literal is not supported");
  }
  if (base == 2 || base == 8) check_digits(digits, suffix, base);
  if (!failed()) push_literal(start, q);
}

void Lexer::check_digits(const char* begin, const char* end, int base) {
  for (const char* d = begin; d < end; ++d) {
    if (*d != '_' && *d - '0' >= base) {
      return fail(d, "invalid digit for a base ", base == 2 ? "2" : "8", " literal");
    }
  }
}

// `'` starts a lifetime or label, or a char literal. It is a lifetime when an
// identifier (or, to refuse it clearly, a digit) follows and the character
// after the first is not a closing `'`.
void Lexer::lex_quote() {
  const char* start = p_;
  const char* name = p_ + 1;
  int first_length = 0;
  int second_length = 0;
  char32_t first = char_at(name, first_length);
  char32_t second = first == kEof ? kEof : char_at(name + first_length, second_length);
  bool digit = first >= '0' && first <= '9';
  if (second == '\'' || !(is_ident_start(first) || digit)) return lex_char(start, name, QuoteKind::Char);

  // Before 2021, `'r#a` is the lifetime `'r`, then `#` and `a`.
  if (first == 'r' && second == '#' && ident_starts_at(name + 2) && since_2021_) {
    const char* end = skip_ident_chars(name + 2);
    std::string_view raw(name + 2, static_cast<size_t>(end - (name + 2)));
    if (!can_be_raw(raw)) return fail(start, "`'", raw, "` cannot be a raw lifetime");
    return push_lifetime(start, name + 2, end, true);
  }
  const char* end = skip_ident_chars(name + first_length);
  unsigned char next = byte_at(end);
  if (next == '\'') {
    // Quotes around several characters: a char literal, refused by the check.
    if (auto problem = escape::check_quoted(std::string_view(name, static_cast<size_t>(end - name)),
                                            QuoteKind::Char)) {
      return fail(name + problem->offset, problem->message);
    }
    return push_literal(start, end + 1);
  }
  if (next == '#' && !digit && since_2021_) {
    return fail(start, "prefix `'", std::string_view(name, static_cast<size_t>(end - name)), "` is unknown");
  }
  if (digit) return fail(start, "lifetimes cannot start with a number");
  push_lifetime(start, name, end, false);
}

// The compiler hands a lifetime to macros as a joint `'` and an identifier.
void Lexer::push_lifetime(const char* start, const char* name, const char* end, bool raw) {
  push_punct('\'', Spacing::Joint, add_line_range(start, start + 1));
  push_ident(name, end, raw, add_tracked_range(start + 1, end));
  p_ = end;
}

// Where the closing `'` of a char or byte literal is, or null. Like the
// compiler, the search gives up at a `/` or a line end, so that an
// unterminated literal does not swallow the rest of the line or file.
const char* Lexer::single_quoted_end(const char* body) const {
  int first_length = 0;
  int second_length = 0;
  char32_t first = char_at(body, first_length);
  if (first != kEof && first != '\\' && char_at(body + first_length, second_length) == '\'') {
    return body + first_length;
  }
  for (const char* q = body; q < end_;) {
    switch (*q) {
      case '\'':
        return q;
      case '/':
        return nullptr;
      case '\n':
        if (byte_at(q + 1) != '\'') return nullptr;
        ++q;
        break;
      case '\\':
        q = next_char(q);
        if (q < end_) q = next_char(q);
        break;
      default:
        q = next_char(q);
        break;
    }
  }
  return nullptr;
}

void Lexer::lex_char(const char* start, const char* body, QuoteKind kind) {
  const char* close = single_quoted_end(body);
  if (close == nullptr) {
    return fail(start, kind == QuoteKind::Byte ? "unterminated byte constant" : "unterminated character literal");
  }
  if (auto problem = escape::check_quoted(std::string_view(body, static_cast<size_t>(close - body)), kind)) {
    return fail(body + problem->offset, problem->message);
  }
  push_literal(start, skip_suffix(close + 1));
}

const char* quoted_name(QuoteKind kind) {
  switch (kind) {
    case QuoteKind::Char: return "character literal";
    case QuoteKind::Byte: return "byte constant";
    case QuoteKind::Str: return "string literal";
    case QuoteKind::ByteStr: return "byte string literal";
    case QuoteKind::CStr: return "C string literal";
  }
  return "literal";
}

// The closing `"` of a string whose content starts at `body`, or the end of
// the source.
const char* Lexer::double_quoted_end(const char* body) const {
  const char* q = body;
  while (q < end_ && *q != '"') q += (*q == '\\' && (byte_at(q + 1) == '\\' || byte_at(q + 1) == '"')) ? 2 : 1;
  return q;
}

// `"..."`, `b"..."`, `c"..."`; `quote` is the opening `"`.
void Lexer::lex_string(const char* start, const char* quote, QuoteKind kind) {
  const char* body = quote + 1;
  const char* q = double_quoted_end(body);
  if (q >= end_) return fail(start, "unterminated ", quoted_name(kind));
  if (auto problem = escape::check_quoted(std::string_view(body, static_cast<size_t>(q - body)), kind)) {
    return fail(body + problem->offset, problem->message);
  }
  push_literal(start, skip_suffix(q + 1));
}

// `r#"..."#` and its byte and C forms; `hashes` is just after the prefix.
void Lexer::lex_raw_string(const char* start, const char* hashes, QuoteKind kind) {
  const char* quote = hashes;
  while (quote < end_ && *quote == '#') ++quote;
  auto count = static_cast<size_t>(quote - hashes);
  if (quote >= end_) return fail(start, "unterminated raw ", quoted_name(kind));
  if (*quote != '"') {
    return fail_showing(quote, "found invalid character; only `#` is allowed in raw string delimitation: ", quote);
  }
  if (count > 255) {
    return fail(start, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
  }
  const char* body = quote + 1;
  const char* close = body;
  for (;;) {
    const void* found = std::memchr(close, '"', static_cast<size_t>(end_ - close));
    if (found == nullptr) return fail(start, "unterminated raw ", quoted_name(kind));
    close = static_cast<const char*>(found);
    size_t n = 0;
    while (n < count && byte_at(close + 1 + n) == '#') ++n;
    if (n == count) break;
    ++close;
  }
  if (auto problem = escape::check_raw(std::string_view(body, static_cast<size_t>(close - body)), kind)) {
    return fail(body + problem->offset, problem->message);
  }
  push_literal(start, skip_suffix(close + 1 + count));
}

void Lexer::lex_slash() {
  unsigned char next = byte_at(p_ + 1);
  if (next == '/') return lex_line_comment();
  if (next == '*') return lex_block_comment();
  lex_punct();
}

// `///` and `//!` are doc comments; `////` is not.
DocStyle Lexer::line_doc_style(const char* comment) const {
  unsigned char third = byte_at(comment + 2);
  if (third == '!') return DocStyle::Inner;
  if (third == '/' && byte_at(comment + 3) != '/') return DocStyle::Outer;
  return DocStyle::None;
}

// `/**` and `/*!` are doc comments; `/***` and `/**/` are not.
DocStyle Lexer::block_doc_style(const char* comment) const {
  unsigned char third = byte_at(comment + 2);
  unsigned char fourth = byte_at(comment + 3);
  if (third == '!') return DocStyle::Inner;
  if (third == '*' && fourth != '*' && fourth != '/') return DocStyle::Outer;
  return DocStyle::None;
}

// Just past the `*/` that closes the (nested) block comment at `comment`, or
// null when it is never closed.
const char* Lexer::block_comment_end(const char* comment) const {
  size_t depth = 1;
  const char* q = comment + 2;
  while (q + 1 < end_) {
    if (q[0] == '/' && q[1] == '*') {
      ++depth;
      q += 2;
    } else if (q[0] == '*' && q[1] == '/') {
      q += 2;
      if (--depth == 0) return q;
    } else {
      ++q;
    }
  }
  return nullptr;
}

void Lexer::lex_line_comment() {
  const char* start = p_;
  const void* eol = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
  const char* end = eol ? static_cast<const char*>(eol) : end_;
  p_ = end;
  DocStyle style = line_doc_style(start);
  if (style == DocStyle::None) return track_in_line(start, end);
  if (end > start + 3 && end[-1] == '\r') --end;
  std::string_view content(start + 3, static_cast<size_t>(end - (start + 3)));
  if (size_t cr = content.find('\r'); cr != std::string_view::npos) {
    return fail(start + 3 + cr, "bare CR not allowed in doc-comment");
  }
  push_doc(start, end, style, content, false);
}

void Lexer::lex_block_comment() {
  const char* start = p_;
  DocStyle style = block_doc_style(start);
  const char* end = block_comment_end(start);
  if (end == nullptr) {
    return fail(start, style == DocStyle::None ? "unterminated block comment" : "unterminated block doc-comment");
  }
  p_ = end;
  if (style == DocStyle::None) return track(start, end);
  std::string_view content(start + 3, static_cast<size_t>(end - 2 - (start + 3)));
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\r' && (i + 1 == content.size() || content[i + 1] != '\n')) {
      return fail(start + 3 + i, "bare CR not allowed in doc-comment");
    }
  }
  push_doc(start, end, style, content, true);
}

// A doc comment reaches macros as `#[doc = "..."]` (`#![doc = "..."]` for an
// inner one), every token carrying the comment's one span. As the compiler
// does, `#` and `!` are both alone here, unlike a written `#!`.
void Lexer::push_doc(const char* begin, const char* end, DocStyle style, std::string_view content, bool block) {
  scratch_.clear();
  std::string_view text = content;
  // A line comment with a CR in it was refused already.
  if (block && content.find('\r') != std::string_view::npos) {
    append_normalized(scratch_, content);
    text = scratch_;
  }
  std::string& literal = doc_literal_;
  literal.clear();
  literal += '"';
  escape::append_escape_debug(literal, text);
  literal += '"';
  if (!add_side_bytes(literal.size())) return fail(begin, "source too large to lex");
  Span span = block ? add_tracked_range(begin, end) : add_in_line_range(begin, end);
  push_punct('#', Spacing::Alone, span);
  if (style == DocStyle::Inner) push_punct('!', Spacing::Alone, span);
  TokenId group = push_group(Delimiter::Bracket, span);
  Token doc;
  doc.kind = TokenKind::Ident;
  doc.keyword = doc_keyword_;
  doc.span = span;
  doc.text_begin = doc_text_;
  doc.text_size = 3;
  out_.add_token(doc);
  push_punct('=', Spacing::Alone, span);
  push_text_token(TokenKind::Literal, out_.add_text(literal), literal.size(), span);
  out_.close_group(group);
}

// One punctuation character. It is joint when the next token is punctuation
// too and nothing (no space, no comment) stands between them: this is how
// the compiler spaces macro input, and what lets `+=` or `::` be rebuilt
// from single characters. A `'` is never that next token: it starts a
// lifetime or a literal.
void Lexer::lex_punct() {
  const char* start = p_++;
  unsigned char next = byte_at(p_);
  if (*start == '#' && (next == '"' || next == '#') && since_2024_) return fail_guarded(start);
  ByteClass c = class_of(next);
  bool joint = c == ByteClass::Punct ||
               (c == ByteClass::Slash && byte_at(p_ + 1) != '/' && byte_at(p_ + 1) != '*');
  push_punct(*start, joint ? Spacing::Joint : Spacing::Alone, add_line_range(start, p_));
}

void Lexer::open_group() {
  char open = *p_;
  Delimiter delimiter = delimiter_opened_by(open);
  char close = close_char(delimiter);
  SourcePosition begin = position_at(p_);
  auto range = static_cast<uint32_t>(ranges_.size());
  TokenId group = push_group(delimiter, add_range(begin, begin));
  open_.push_back(OpenGroup{close, group, range, p_});
  ++p_;
}

void Lexer::close_group() {
  if (open_.empty()) return fail_showing(p_, "unexpected closing delimiter ", p_);
  OpenGroup& group = open_.back();
  if (group.close != *p_) return fail_mismatched(group);
  ++p_;
  ranges_[group.range].end = position_at(p_);
  out_.close_group(group.token);
  open_.pop_back();
}

void Lexer::fail_mismatched(const OpenGroup& group) {
  SourcePosition at = ranges_[group.range].begin;
  fail(p_, "mismatched closing delimiter " + shown(p_),
       ": the " + shown(group.open) + " at line " + std::to_string(at.line) + ", column " +
           std::to_string(at.column) + " is still open");
}

// Edition 2024 reserves `#"..."#`, with one or more `#` before the string,
// and any run of two or more `#`. The messages are the compiler's.
void Lexer::fail_guarded(const char* start) {
  const char* quote = start;
  while (quote < end_ && *quote == '#') ++quote;
  if (byte_at(quote) != '"') return fail(start, "reserved multi-hash token is forbidden");
  if (double_quoted_end(quote + 1) >= end_) return fail(quote, "unterminated double quote string");
  fail(start, "invalid string literal");
}

}  // namespace
}  // namespace lexer_cpp

LexedPiece lex_into(TokenBuffer& tokens, std::string_view source, uint32_t first_index, Edition edition) {
  // Tokens go straight into an empty buffer, which a failure empties
  // again; a buffer holding tokens already receives a copy of the piece,
  // so that a failure leaves it as it was.
  if (tokens.size() == 0) {
    LexedPiece piece = lexer_cpp::Lexer(source, first_index, edition, tokens).run();
    if (piece.error) tokens = TokenBuffer();
    return piece;
  }
  TokenBuffer piece_tokens;
  LexedPiece piece = lexer_cpp::Lexer(source, first_index, edition, piece_tokens).run();
  if (piece.error) {
    auto end = static_cast<uint32_t>(tokens.size());
    piece.range = {end, end};
  } else {
    piece.range = tokens.add_copies(piece_tokens, piece.range);
  }
  return piece;
}

LexedSource lex(std::string_view source, uint32_t first_index, Edition edition) {
  LexedSource out;
  static_cast<LexedPiece&>(out) = lex_into(out.tokens, source, first_index, edition);
  return out;
}

}  // namespace pinfut
