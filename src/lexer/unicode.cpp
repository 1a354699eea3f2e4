/*
 * Classifies whitespace, checks UTF-8 and encodes single code points, with no shared state. A
 * prefix accepted by valid_utf8_prefix meets decode_utf8's precondition, and append_utf8 reverses
 * that decoding.
 */
#include "lexer/unicode.h"

#include <cstdint>
#include <cstring>

namespace pinfut::unicode {

bool is_whitespace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0x200E: case 0x200F: case 0x2028: case 0x2029:
      return true;
    default:
      return false;
  }
}

size_t valid_utf8_prefix(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Source text is overwhelmingly ASCII: skip it four words at a time,
    // then a word at a time.
    if (i + 32 <= n) {
      uint64_t words[4];
      std::memcpy(words, s + i, 32);
      // OR keeps a top bit set in any of the 32 bytes, so one test covers them all, whatever the
      // byte order.
      if (((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL) == 0) {
        i += 32;
        continue;
      }
    }
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    unsigned char lead = s[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length;
    // Only the second byte's range depends on the lead: E0 80 80 fails because 0x80 is below 0xA0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence.
      return i;
    }
    // Must precede the reads below; a truncated sequence ends the prefix before its lead byte. The
    // subtraction cannot wrap, since i < n.
    if (n - i < length) return i;
    if (s[i + 1] < low || s[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return n;
}

// Expects a Unicode scalar value, as nothing is checked here. U+20AC takes the three-byte branch
// and appends E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace pinfut::unicode
