// Rust source text to tokens, as the compiler would hand them to a macro:
// comments dropped, doc comments turned into `#[doc = "..."]` attributes,
// multi-character operators split into joint punctuation.
#ifndef PINFUT_LEXER_LEXER_H_
#define PINFUT_LEXER_LEXER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace pinfut {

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

struct LexError {
  SourcePosition position;
  std::string message;
};

struct LexedSource {
  TokenStream tokens;
  // `ranges[i]` is the source range of `Span::input(first_index + i)`; every
  // token and every group (delimiters included) has one.
  std::vector<SourceRange> ranges;
  // Set when lexing failed; `tokens` is then unspecified.
  std::optional<LexError> error;
};

// Lexes a whole source file (a leading BOM and shebang line are skipped).
// Input spans are numbered from `first_index`, so several lexed pieces can
// share one span numbering. Tokens keep `origin == kNoOrigin`.
LexedSource lex(std::string_view source, uint32_t first_index = 0);

}  // namespace pinfut

#endif  // PINFUT_LEXER_LEXER_H_
