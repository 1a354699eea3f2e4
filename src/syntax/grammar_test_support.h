// Test fixture for the grammar: source text is lexed, parsed as a whole
// stream by one production and compared by a rendering of its tree that the
// test chooses (`dump`, or a shorter one that shows what the test is about);
// every successful parse must print back the lexed tokens.
#ifndef PINFUT_SYNTAX_GRAMMAR_TEST_SUPPORT_H_
#define PINFUT_SYNTAX_GRAMMAR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lexer/lexer.h"
#include "syntax/dump.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::grammar_test {

using ParseFn = Result<Node> (*)(ParseStream&);
using RenderFn = std::string (*)(const Node&);

struct Case {
  std::string_view input;
  std::string_view expected;
};

// `column` is the 1-based column of the token the error points at; for an
// error at the end of a group, the column of its opening delimiter; 0 for
// the call-site span (the end of the whole input).
struct ErrorCase {
  std::string_view input;
  std::string_view message;
  uint32_t column;
};

inline Result<Node> parse_whole(ParseFn parse, const TokenStream& tokens) {
  return parse_all(tokens, Span::call_site(), parse);
}

inline void expect_parses(ParseFn parse, const Case& c, RenderFn render) {
  SCOPED_TRACE(c.input);
  LexedSource lexed = lex(c.input);
  ASSERT_FALSE(lexed.error.has_value()) << lexed.error->message;
  Result<Node> node = parse_whole(parse, lexed.tokens);
  ASSERT_TRUE(node.ok()) << node.error().message;
  EXPECT_EQ(render(*node), c.expected);
  EXPECT_TRUE(same_tokens(print(*node), lexed.tokens)) << to_string(print(*node));
}

inline void expect_error(ParseFn parse, const ErrorCase& c, RenderFn render) {
  SCOPED_TRACE(c.input);
  LexedSource lexed = lex(c.input);
  ASSERT_FALSE(lexed.error.has_value()) << lexed.error->message;
  Result<Node> node = parse_whole(parse, lexed.tokens);
  ASSERT_FALSE(node.ok()) << render(*node);
  EXPECT_EQ(node.error().message, c.message);
  Span at = node.error().start;
  uint32_t column = at.location() == Span::Location::CallSite ? 0 : lexed.ranges.at(at.first()).begin.column;
  EXPECT_EQ(column, c.column);
}

}  // namespace pinfut::grammar_test

#endif  // PINFUT_SYNTAX_GRAMMAR_TEST_SUPPORT_H_
