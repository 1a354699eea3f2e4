// Rust source text to tokens, as the compiler would hand them to a macro:
// comments dropped, doc comments turned into `#[doc = "..."]` attributes,
// multi-character operators split into joint punctuation, lifetimes split
// into a joint `'` and an identifier. The grammar is that of one edition,
// 2021 unless asked otherwise (see `Edition`).
#ifndef PINFUT_LEXER_LEXER_H_
#define PINFUT_LEXER_LEXER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace pinfut {

// The editions differ in what a few characters next to each other lex to.
// From 2021 on, `ident#`, `ident"..."` and `ident'...'` are reserved prefixes
// and refused, as is `'ident#`; `c"..."` and `cr"..."` are C strings and
// `'r#name` is a raw lifetime. Before 2021 each of them is the identifier
// (or lifetime) followed by the next token: `kind#value` is `kind`, `#`,
// `value`, and `c"x"` is `c` then `"x"`. From 2024 on, `#"..."#` (with any
// number of `#`) and `##` are reserved too.
enum class Edition : uint8_t { Rust2015, Rust2018, Rust2021, Rust2024 };

// A position in the source: 1-based line, 1-based column counted in
// characters (not bytes), and the byte offset.
struct SourcePosition {
  uint32_t line = 1;
  uint32_t column = 1;
  uint32_t offset = 0;
};

// Where an input span lies: from `begin` up to (not including) `end`.
struct SourceRange {
  SourcePosition begin;
  SourcePosition end;
};

// The first lexical error: an unterminated literal or comment, an unknown
// character, a bad escape or digit, a reserved prefix, an unexpected,
// mismatched or unclosed delimiter, or input that is not UTF-8. `position`
// is where the offending token (or escape, or delimiter) starts.
struct LexError {
  SourcePosition position;
  std::string message;
};

// What lexing one piece of source appended to a token buffer.
struct LexedPiece {
  // The piece's tokens in the buffer.
  TokenRange range;
  // `ranges[i]` is the source range of `Span::input(first_index + i)`; every
  // token and every group (delimiters included) has one.
  std::vector<SourceRange> ranges;
  // Set when lexing failed; nothing was appended then.
  std::optional<LexError> error;
};

// A piece lexed into a buffer of its own.
struct LexedSource : LexedPiece {
  TokenBuffer tokens;
};

// Lexes a whole source file. A leading BOM is skipped (positions then start
// at column 1, offset 3), and so is a first line starting with `#!` unless
// the next token after the `#!` is `[`, which makes it an inner attribute.
// Input spans are numbered from `first_index`, so several lexed pieces can
// share one span numbering. Tokens keep `origin == kNoOrigin`.
//
// As the compiler does:
// - a punct is Joint exactly when the next token is punctuation and nothing
//   (no whitespace, no comment) separates them: `a+=b` gives `+` Joint and
//   `=` Alone, `+ =` and `+/**/=` give two Alone. The `'` of a lifetime is
//   always Joint.
// - literal text is kept as written, except that CRLF line ends inside it
//   read as LF (the compiler normalises line ends when it loads a file).
// - a doc comment becomes `#`, for an inner one `!`, and a bracket group
//   holding `doc`, `=` and a string literal; the puncts are all Alone and
//   every token carries the one span (one range entry) of the comment. The string is the text after `///`, `//!`, `/**` or
//   `/*!` (and before `*/`), leading space kept, escaped like
//   `char::escape_debug`. `////` and `/***` start ordinary comments.
// - the `'` of a lifetime has the span of the quote, its identifier the span
//   of the rest.
// Unlike the compiler, identifiers are not NFC-normalised.
//
// Nesting depth costs heap, not stack: any depth lexes. Runs in time linear
// in the input.
LexedSource lex(std::string_view source, uint32_t first_index = 0, Edition edition = Edition::Rust2021);
// The same, appending to `tokens`: several pieces then share one buffer and,
// through `first_index`, one span numbering. Lexed into an empty buffer, the
// tokens' texts are ranges of one copy of the source in the buffer's text.
LexedPiece lex_into(TokenBuffer& tokens, std::string_view source, uint32_t first_index = 0,
                    Edition edition = Edition::Rust2021);

}  // namespace pinfut

#endif  // PINFUT_LEXER_LEXER_H_
