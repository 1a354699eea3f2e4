// Character classes of the token model that several layers test, as
// bridge/records.def declares them: the ASCII identifier characters (the
// engine generates no other identifiers) and the characters the compiler
// accepts as one punctuation token.
#ifndef PINFUT_TOKEN_CHARS_H_
#define PINFUT_TOKEN_CHARS_H_

#include <string_view>

namespace pinfut {

namespace chars_detail {

struct CharSet {
  bool contains[256] = {};
};

consteval CharSet char_set(std::string_view chars) {
  CharSet set;
  for (char c : chars) set.contains[static_cast<unsigned char>(c)] = true;
  return set;
}

}  // namespace chars_detail

// kPunctChars, kWordStartChars, kDigitChars, kTextSpaceChars.
#define PINFUT_CHARS(Name, chars) inline constexpr std::string_view k##Name##Chars = chars;
#include "bridge/records.def"

namespace chars_detail {

inline constexpr CharSet kPunct = char_set(kPunctChars);
inline constexpr CharSet kWordStart = char_set(kWordStartChars);
inline constexpr CharSet kDigit = char_set(kDigitChars);

}  // namespace chars_detail

constexpr bool is_ascii_ident_start(char c) { return chars_detail::kWordStart.contains[static_cast<unsigned char>(c)]; }
constexpr bool is_ascii_digit(char c) { return chars_detail::kDigit.contains[static_cast<unsigned char>(c)]; }
constexpr bool is_ascii_ident_continue(char c) { return is_ascii_ident_start(c) || is_ascii_digit(c); }
constexpr bool is_punct_char(char c) { return chars_detail::kPunct.contains[static_cast<unsigned char>(c)]; }

}  // namespace pinfut

#endif  // PINFUT_TOKEN_CHARS_H_
