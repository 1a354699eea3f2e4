// The Unicode side of Rust's lexical grammar: UTF-8 decoding and the
// character classes that ASCII shortcuts cannot answer.
#ifndef PINFUT_LEXER_UNICODE_H_
#define PINFUT_LEXER_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace pinfut::unicode {

// XID_Start and XID_Continue, which identifiers are built from. False for
// every ASCII code point: callers test ASCII with cheaper means first.
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);

// Whether `char::escape_debug` writes the non-ASCII `c` as `\u{...}`:
// grapheme extenders and characters that are not printable.
bool is_debug_escaped(char32_t c);

// Rust's whitespace: Pattern_White_Space.
bool is_whitespace(char32_t c);

// Length of the longest prefix of `text` that is well-formed UTF-8 (no
// overlong forms, surrogates or code points above U+10FFFF).
size_t valid_utf8_prefix(std::string_view text);

// Decodes the code point starting at `p`, storing its length in bytes.
// `p` must point at the first byte of a complete, well-formed sequence.
inline char32_t decode_utf8(const char* p, int& length) {
  auto b = [p](int i) { return static_cast<char32_t>(static_cast<unsigned char>(p[i])); };
  char32_t lead = b(0);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if (lead < 0xE0) {
    length = 2;
    return ((lead & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (lead < 0xF0) {
    length = 3;
    return ((lead & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  length = 4;
  return ((lead & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

void append_utf8(std::string& out, char32_t c);

}  // namespace pinfut::unicode

#endif  // PINFUT_LEXER_UNICODE_H_
