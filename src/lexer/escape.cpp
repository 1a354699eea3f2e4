#include "lexer/escape.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "lexer/unicode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pinfut::escape {
namespace {

constexpr const char* kNulInCString = "null characters in C string literals are not supported";

std::optional<EscapeProblem> problem(size_t offset, std::string message) {
  return EscapeProblem{offset, std::move(message)};
}

// A character as messages show it: in backticks, invisible ones escaped.
std::string shown(std::string_view body, size_t at) {
  int length = 1;
  unicode::decode_utf8(body.data() + at, length);
  std::string out = "`";
  append_escape_debug(out, body.substr(at, static_cast<size_t>(length)));
  out += '`';
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_hex(std::string& out, uint32_t value) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (count > 0) out += digits[--count];
}

bool is_single(QuoteKind kind) { return kind == QuoteKind::Char || kind == QuoteKind::Byte; }
bool is_bytes(QuoteKind kind) { return kind == QuoteKind::Byte || kind == QuoteKind::ByteStr; }

// `\xHH`; `at` is the backslash. Chars and strings are Unicode text, where
// only the ASCII range is reachable this way.
std::optional<EscapeProblem> check_hex_escape(std::string_view body, size_t at, QuoteKind kind,
                                              size_t& next) {
  int value = 0;
  for (size_t k = at + 2; k < at + 4; ++k) {
    if (k >= body.size()) return problem(at, "numeric character escape is too short");
    int digit = hex_value(body[k]);
    if (digit < 0) return problem(k, "invalid character in numeric character escape: " + shown(body, k));
    value = value * 16 + digit;
  }
  if ((kind == QuoteKind::Char || kind == QuoteKind::Str) && value > 0x7F) {
    return problem(at, "out of range hex escape: must be at most \\x7f");
  }
  if (kind == QuoteKind::CStr && value == 0) return problem(at, kNulInCString);
  next = at + 4;
  return std::nullopt;
}

// `\u{H...}` with up to six hex digits and `_` after the first.
std::optional<EscapeProblem> check_unicode_escape(std::string_view body, size_t at, QuoteKind kind,
                                                  size_t& next) {
  if (is_bytes(kind)) return problem(at, "unicode escape in byte string");
  size_t k = at + 2;
  if (k >= body.size() || body[k] != '{') return problem(at, "incorrect unicode escape sequence");
  ++k;
  if (k < body.size() && body[k] == '_') return problem(k, "invalid start of unicode escape: `_`");
  uint32_t value = 0;
  int digits = 0;
  for (;; ++k) {
    if (k >= body.size()) return problem(at, "unterminated unicode escape");
    if (body[k] == '}') break;
    if (body[k] == '_') continue;
    int digit = hex_value(body[k]);
    if (digit < 0) return problem(k, "invalid character in unicode escape: " + shown(body, k));
    if (++digits > 6) return problem(at, "overlong unicode escape: at most six hex digits");
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  if (digits == 0) return problem(at, "empty unicode escape");
  if (value > 0x10FFFF) return problem(at, "invalid unicode character escape: above U+10FFFF");
  if (value >= 0xD800 && value <= 0xDFFF) {
    return problem(at, "invalid unicode character escape: surrogates are not characters");
  }
  if (kind == QuoteKind::CStr && value == 0) return problem(at, kNulInCString);
  next = k + 1;
  return std::nullopt;
}

// One escape starting at the backslash `at`; `next` receives the offset after it.
std::optional<EscapeProblem> check_escape(std::string_view body, size_t at, QuoteKind kind,
                                          size_t& next) {
  if (at + 1 >= body.size()) return problem(at, "unterminated escape");
  switch (body[at + 1]) {
    case 'n': case 'r': case 't': case '\\': case '\'': case '"':
      next = at + 2;
      return std::nullopt;
    case '0':
      if (kind == QuoteKind::CStr) return problem(at, kNulInCString);
      next = at + 2;
      return std::nullopt;
    case 'x':
      return check_hex_escape(body, at, kind, next);
    case 'u':
      return check_unicode_escape(body, at, kind, next);
    default:
      return problem(at, "unknown character escape: " + shown(body, at + 1));
  }
}

std::optional<EscapeProblem> check_single(std::string_view body, QuoteKind kind) {
  const bool byte = kind == QuoteKind::Byte;
  if (body.empty()) return problem(0, byte ? "empty byte literal" : "empty character literal");
  size_t next = 0;
  if (body[0] == '\\') {
    if (auto p = check_escape(body, 0, kind, next)) return p;
  } else {
    int length = 1;
    char32_t c = unicode::decode_utf8(body.data(), length);
    if (c == '\'' || c == '\n' || c == '\r' || c == '\t') {
      return problem(0, std::string(byte ? "byte" : "character") + " constant must be escaped: " +
                            shown(body, 0));
    }
    if (byte && c >= 0x80) return problem(0, "non-ASCII character in byte literal");
    next = static_cast<size_t>(length);
  }
  if (next != body.size()) {
    return problem(0, byte ? "byte literal may only contain one byte"
                           : "character literal may only contain one codepoint");
  }
  return std::nullopt;
}

bool is_line_feed_at(std::string_view body, size_t at) {
  return at < body.size() && (body[at] == '\n' || (body[at] == '\r' && at + 1 < body.size() &&
                                                   body[at + 1] == '\n'));
}

std::optional<EscapeProblem> check_string(std::string_view body, QuoteKind kind) {
  size_t i = 0;
  while (i < body.size()) {
    auto c = static_cast<unsigned char>(body[i]);
    if (c == '\\') {
      if (is_line_feed_at(body, i + 1)) {
        // A line continuation drops the line break and the indentation after it.
        i += 1;
        while (i < body.size() &&
               (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) {
          ++i;
        }
        continue;
      }
      if (auto p = check_escape(body, i, kind, i)) return p;
    } else if (c == '\r') {
      if (!is_line_feed_at(body, i)) return problem(i, "bare CR not allowed in string, use \\r instead");
      ++i;
    } else if (c == 0 && kind == QuoteKind::CStr) {
      return problem(i, kNulInCString);
    } else if (c >= 0x80) {
      if (kind == QuoteKind::ByteStr) return problem(i, "non-ASCII character in byte string literal");
      int length = 1;
      unicode::decode_utf8(body.data() + i, length);
      i += static_cast<size_t>(length);
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<EscapeProblem> check_quoted(std::string_view body, QuoteKind kind) {
  return is_single(kind) ? check_single(body, kind) : check_string(body, kind);
}

std::optional<EscapeProblem> check_raw(std::string_view body, QuoteKind kind) {
  for (size_t i = 0; i < body.size(); ++i) {
    auto c = static_cast<unsigned char>(body[i]);
    if (c == '\r' && !is_line_feed_at(body, i)) return problem(i, "bare CR not allowed in raw string");
    if (c == 0 && kind == QuoteKind::CStr) return problem(i, kNulInCString);
    if (c >= 0x80 && kind == QuoteKind::ByteStr) return problem(i, "non-ASCII character in raw byte string literal");
  }
  return std::nullopt;
}

namespace {

// Whether `escape_debug` may change the character a byte starts or
// continues: a control character, a quote, a backslash, or any byte of a
// non-ASCII character (most of which it keeps).
constexpr bool may_change(unsigned char c) { return c < 0x20 || c == '"' || c == '\'' || c == '\\' || c >= 0x7F; }

constexpr std::array<bool, 256> make_may_change() {
  std::array<bool, 256> table{};
  for (size_t c = 0; c < 256; ++c) table[c] = may_change(static_cast<unsigned char>(c));
  return table;
}
constexpr std::array<bool, 256> kMayChange = make_may_change();

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// `may_change` for the eight bytes of `word` at once. Each sum below keeps a
// byte's seven low bits below 0x100, so no carry crosses into the next byte,
// and sets the byte's high bit exactly when the byte is fine.
constexpr bool any_may_change(uint64_t word) {
  uint64_t low = word & ~kHighBits;
  uint64_t not_control = low + kEveryByte * (0x80 - 0x20);
  uint64_t not_double_quote = (low ^ (kEveryByte * '"')) + kEveryByte * 0x7F;
  uint64_t not_quote = (low ^ (kEveryByte * '\'')) + kEveryByte * 0x7F;
  uint64_t not_backslash = (low ^ (kEveryByte * '\\')) + kEveryByte * 0x7F;
  uint64_t not_delete = ~(low + kEveryByte);
  uint64_t fine = not_control & not_double_quote & not_quote & not_backslash & not_delete & ~word;
  return (fine & kHighBits) != kHighBits;
}

// The first byte from `i` on that `escape_debug` may change, or `n`. Text is
// mostly plain ASCII: this skips it a word at a time.
size_t next_to_check(const char* s, size_t n, size_t i) {
#if defined(__SSE2__)
  // Sixteen bytes at a time where the vector unit is always there. Compared
  // as signed bytes, those of non-ASCII characters are below a space too.
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i double_quote = _mm_set1_epi8('"');
  const __m128i quote = _mm_set1_epi8('\'');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; n - i >= 16; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i quotes = _mm_or_si128(_mm_cmpeq_epi8(bytes, double_quote), _mm_cmpeq_epi8(bytes, quote));
    __m128i others = _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, del));
    int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_or_si128(quotes, others)));
    if (found != 0) return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  uint64_t word;
  for (; n - i >= 8; i += 8) {
    std::memcpy(&word, s + i, 8);
    if (any_may_change(word)) break;
  }
  size_t stop = n - i >= 8 ? i + 8 : n;
  // A tail is checked as the last word, which overlaps what was checked
  // already: a match there is sought again from `i` on.
  if (stop == n && n >= 8 && n - i < 8 && (std::memcpy(&word, s + n - 8, 8), !any_may_change(word))) return n;
  while (i < stop && !kMayChange[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

}  // namespace

void append_escape_debug(std::string& out, std::string_view text) {
  const char* s = text.data();
  const size_t n = text.size();
  size_t run = 0;  // start of the characters kept as they are, appended in one go
  auto escape_as = [&](size_t at, size_t length, std::string_view replacement, char32_t code) {
    out.append(s + run, at - run);
    if (replacement.empty()) {
      out += "\\u{";
      append_hex(out, code);
      out += '}';
    } else {
      out.append(replacement);
    }
    run = at + length;
  };
  for (size_t i = next_to_check(s, n, 0); i < n; i = next_to_check(s, n, i)) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      int length = 1;
      char32_t code = unicode::decode_utf8(s + i, length);
      if (unicode::is_debug_escaped(code)) escape_as(i, static_cast<size_t>(length), {}, code);
      i += static_cast<size_t>(length);
      continue;
    }
    switch (c) {
      case '\0': escape_as(i, 1, "\\0", 0); break;
      case '\t': escape_as(i, 1, "\\t", 0); break;
      case '\r': escape_as(i, 1, "\\r", 0); break;
      case '\n': escape_as(i, 1, "\\n", 0); break;
      case '\\': escape_as(i, 1, "\\\\", 0); break;
      case '\'': escape_as(i, 1, "\\'", 0); break;
      case '"': escape_as(i, 1, "\\\"", 0); break;
      default: escape_as(i, 1, {}, c); break;
    }
    ++i;
  }
  out.append(s + run, n - run);
}

}  // namespace pinfut::escape
