// Test fixture for the macro's analysis passes: a snippet of source parsed
// by one production, with its lexed tokens kept so that a test can name the
// spans of input tokens and check where the pass put what it made.
#ifndef PINFUT_ANALYSIS_TEST_SUPPORT_H_
#define PINFUT_ANALYSIS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer/lexer.h"
#include "syntax/parser.h"

namespace pinfut::analysis_test {

// A snippet lexed and parsed; the lexed tokens stay for span look-ups.
struct Parsed {
  TokenStream input;
  Node node;
};

// Reports a lex or parse failure as a test failure naming the snippet, and
// then returns nothing.
template <class Parse>
std::optional<Parsed> parse_snippet(std::string_view source, Parse parse) {
  LexedSource lexed = lex(source);
  if (lexed.error) {
    ADD_FAILURE() << "lex failed: " << source << ": " << lexed.error->message;
    return std::nullopt;
  }
  auto result = parse_all(lexed.tokens, Span::call_site(), parse);
  if (!result.ok()) {
    ADD_FAILURE() << "parse failed: " << source << ": " << result.error().message;
    return std::nullopt;
  }
  return Parsed{std::move(lexed.tokens), std::move(result).value()};
}

inline void flatten(const TokenStream& tokens, std::vector<const TokenTree*>& out) {
  for (const TokenTree& t : tokens) {
    out.push_back(&t);
    if (t.is_group()) flatten(t.stream, out);
  }
}

// Every token tree in depth-first source order, groups before their content.
// The pointers point into `tokens`.
inline std::vector<const TokenTree*> flat(const TokenStream& tokens) {
  std::vector<const TokenTree*> out;
  flatten(tokens, out);
  return out;
}

// The spans of the identifiers `name`, in source order.
inline std::vector<Span> ident_spans(const TokenStream& tokens, std::string_view name) {
  std::vector<Span> out;
  for (const TokenTree* t : flat(tokens)) {
    if (t->is_ident(name)) out.push_back(t->span);
  }
  return out;
}

// The spans of the punctuation characters `ch`, in source order.
inline std::vector<Span> punct_spans(const TokenStream& tokens, char ch) {
  std::vector<Span> out;
  for (const TokenTree* t : flat(tokens)) {
    if (t->is_punct(ch)) out.push_back(t->span);
  }
  return out;
}

}  // namespace pinfut::analysis_test

#endif  // PINFUT_ANALYSIS_TEST_SUPPORT_H_
