// Escapes in Rust literals: checking the ones a source literal is written
// with, and writing text the way `char::escape_debug` does (which is how the
// compiler spells the string of a doc comment's `#[doc = "..."]`).
#ifndef PINFUT_LEXER_ESCAPE_H_
#define PINFUT_LEXER_ESCAPE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pinfut::escape {

// Which quoted literal a body belongs to; each accepts different escapes.
enum class QuoteKind : uint8_t { Char, Byte, Str, ByteStr, CStr };

struct EscapeProblem {
  size_t offset;  // into the checked body
  std::string message;
};

// Checks the text between the quotes of a non-raw literal: every escape is
// known and in range, a char or byte literal holds exactly one character, a
// carriage return appears only before a line feed, byte literals are ASCII,
// C strings hold no NUL. `body` must be well-formed UTF-8.
std::optional<EscapeProblem> check_quoted(std::string_view body, QuoteKind kind);

// Checks the text between the quotes of a raw string (`kind` is Str,
// ByteStr or CStr): no carriage return except before a line feed, only ASCII
// in a raw byte string, no NUL in a raw C string.
std::optional<EscapeProblem> check_raw(std::string_view body, QuoteKind kind);

// Appends each character of `text` (well-formed UTF-8) as
// `char::escape_debug` writes it: `\0 \t \r \n \\ \' \"` by backslash,
// grapheme extenders and unprintable characters as `\u{hex}`.
void append_escape_debug(std::string& out, std::string_view text);

}  // namespace pinfut::escape

#endif  // PINFUT_LEXER_ESCAPE_H_
