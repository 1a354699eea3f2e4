// Test fixture for the grammar of types, paths, generics, patterns and
// attributes: source text is lexed, parsed as a whole stream, and compared
// by its dump; every successful parse must print back the lexed tokens.
#ifndef PINFUT_SYNTAX_PARSE_TYPE_TEST_SUPPORT_H_
#define PINFUT_SYNTAX_PARSE_TYPE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "lexer/lexer.h"
#include "syntax/dump.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::type_test {

using ParseFn = Result<Node> (*)(ParseStream&);

struct Case {
  std::string_view input;
  std::string_view expected;
};

// `column` is the 1-based column of the token the error points at, or 0 for
// the call-site span (the end of the whole input).
struct ErrorCase {
  std::string_view input;
  std::string_view message;
  uint32_t column;
};

inline void expect_parses(ParseFn parse, const Case& c) {
  SCOPED_TRACE(c.input);
  LexedSource lexed = lex(c.input);
  ASSERT_FALSE(lexed.error.has_value()) << lexed.error->message;
  Result<Node> node = parse_all(lexed.tokens, Span::call_site(), parse);
  ASSERT_TRUE(node.ok()) << node.error().message;
  EXPECT_EQ(dump(*node), c.expected);
  EXPECT_TRUE(same_tokens(print(*node), lexed.tokens)) << to_string(print(*node));
}

inline void expect_error(ParseFn parse, const ErrorCase& c) {
  SCOPED_TRACE(c.input);
  LexedSource lexed = lex(c.input);
  ASSERT_FALSE(lexed.error.has_value()) << lexed.error->message;
  Result<Node> node = parse_all(lexed.tokens, Span::call_site(), parse);
  ASSERT_FALSE(node.ok()) << dump(*node);
  EXPECT_EQ(node.error().message, c.message);
  Span at = node.error().start;
  uint32_t column = at.location() == Span::Location::CallSite ? 0 : lexed.ranges.at(at.first()).begin.column;
  EXPECT_EQ(column, c.column);
}

}  // namespace pinfut::type_test

#endif  // PINFUT_SYNTAX_PARSE_TYPE_TEST_SUPPORT_H_
