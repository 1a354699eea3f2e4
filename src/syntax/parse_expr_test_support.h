// Test fixture for expressions, statements and blocks: source text is lexed,
// parsed as a whole stream and compared by a sketch of its tree; every
// successful parse must print back the lexed tokens.
//
// The sketch is the dump with the two most common leaves shortened, so that
// precedence reads at a glance: a path of one identifier prints as the
// identifier, a literal as its text: `(ExprBinary a + (ExprLit 1))` becomes
// `(ExprBinary a + 1)`.
#ifndef PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_
#define PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lexer/lexer.h"
#include "syntax/dump.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::expr_test {

using ParseFn = Result<Node> (*)(ParseStream&);

struct Case {
  std::string_view input;
  std::string_view expected;
};

// `column` is the 1-based column of the token the error points at; for an
// error at the end of a group, the column of its opening delimiter; 0 for
// the end of the whole input.
struct ErrorCase {
  std::string_view input;
  std::string_view message;
  uint32_t column;
};

inline const Node* single_ident(const Node& e) {
  if (!e.is(NodeKind::ExprPath) || e.children.size() != 1) return nullptr;
  const Node& path = e.children[0];
  if (path.children.size() != 1 || path.children[0].children.size() != 1) return nullptr;
  return &path.children[0].children[0];
}

inline std::string sketch(const Node& node) {
  if (const Node* ident = single_ident(node)) return dump(*ident);
  if (node.is(NodeKind::ExprLit) && node.children.size() == 1) return dump(node.children[0]);
  if (node.is_token()) return dump(node);
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {")", "}", "]", "»"};
  std::string out = "(" + std::string(name_of(node.kind));
  if (node.delimited) out += std::string(" ") + kOpen[static_cast<int>(node.delimiter)];
  for (const Node& child : node.children) out += " " + sketch(child);
  if (node.delimited) out += std::string(" ") + kClose[static_cast<int>(node.delimiter)];
  return out + ")";
}

inline Result<Node> parse_whole(ParseFn parse, const TokenStream& tokens) {
  return parse_all(tokens, Span::call_site(), parse);
}

inline void expect_parses(ParseFn parse, const Case& c) {
  SCOPED_TRACE(c.input);
  LexedSource lexed = lex(c.input);
  ASSERT_FALSE(lexed.error.has_value()) << lexed.error->message;
  Result<Node> node = parse_whole(parse, lexed.tokens);
  ASSERT_TRUE(node.ok()) << node.error().message;
  EXPECT_EQ(sketch(*node), c.expected);
  EXPECT_TRUE(same_tokens(print(*node), lexed.tokens)) << to_string(print(*node));
}

inline void expect_error(ParseFn parse, const ErrorCase& c) {
  SCOPED_TRACE(c.input);
  LexedSource lexed = lex(c.input);
  ASSERT_FALSE(lexed.error.has_value()) << lexed.error->message;
  Result<Node> node = parse_whole(parse, lexed.tokens);
  ASSERT_FALSE(node.ok()) << sketch(*node);
  EXPECT_EQ(node.error().message, c.message);
  Span at = node.error().start;
  uint32_t column = at.location() == Span::Location::CallSite ? 0 : lexed.ranges.at(at.first()).begin.column;
  EXPECT_EQ(column, c.column);
}

}  // namespace pinfut::expr_test

#endif  // PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_
