#include "lexer/escape.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pinfut::escape {
namespace {

// Plain text is skipped a word at a time: every character that may be
// escaped is tried at every position of texts around the word size, so
// that each lands at a word's start, middle and end and in a short tail.
TEST(Escape, EscapesWhereverTheCharacterFallsInTheText) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"\t", "\\t"},       {"\n", "\\n"},           {"\r", "\\r"},       {std::string_view("\0", 1), "\\0"},
      {"\\", "\\\\"},      {"'", "\\'"},            {"\"", "\\\""},      {"\x01", "\\u{1}"},
      {"\x1F", "\\u{1f}"}, {"\x7F", "\\u{7f}"},     {" ", " "},          {"~", "~"},
      {"\xC3\xA9", "\xC3\xA9"}, {"\xE2\x80\x8B", "\\u{200b}"}, {"\xF0\x9F\xA6\x80", "\xF0\x9F\xA6\x80"},
  };
  for (const Case& c : cases) {
    for (size_t length = 0; length <= 20; ++length) {
      for (size_t at = 0; at <= length; ++at) {
        std::string text = std::string(at, 'a') + std::string(c.text) + std::string(length - at, 'b');
        std::string expected = std::string(at, 'a') + std::string(c.escaped) + std::string(length - at, 'b');
        std::string out = "=";
        append_escape_debug(out, text);
        EXPECT_EQ(out, "=" + expected) << "escaping " << c.escaped << " at " << at << " of " << length;
      }
    }
  }
}

}  // namespace
}  // namespace pinfut::escape
