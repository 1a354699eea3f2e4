// Test fixture for the grammar: source text is lexed, parsed as a whole
// stream by one production and compared by a rendering of its tree that the
// test chooses (`dump`, or a shorter one that shows what the test is about);
// every successful parse must print back the lexed tokens and fit the
// layouts declared in node_kinds.def.
#ifndef PINFUT_SYNTAX_GRAMMAR_TEST_SUPPORT_H_
#define PINFUT_SYNTAX_GRAMMAR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lexer/lexer.h"
#include "syntax/dump.h"
#include "syntax/layout_check.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::grammar_test {

using ParseFn = bool (*)(ParseStream&);
using RenderFn = std::string (*)(const Tree&, Element);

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

// One source parsed by one production: the tokens, the tree and what the
// whole-stream parse made.
struct Parsed {
  explicit Parsed(std::string_view source) : lexed(lex(source)), tree(lexed.tokens) {}

  // Runs `parse` over the whole input; false on a lexing or parse error.
  bool run(ParseFn parse) {
    if (lexed.error) return false;
    ParseStream input(tree, lexed.range, Span::call_site());
    ok = parse_all(input, parse);
    if (ok) {
      std::span<const Element> made = input.result();
      root = made.size() == 1 ? made[0] : Element();
    } else {
      error = input.last_error();
    }
    return ok;
  }

  LexedSource lexed;
  Tree tree;
  bool ok = false;
  Element root;
  Error error;
};

// Where the production reads only a prefix and the test wraps what it made
// and the tokens left over in a node of its own choosing, `wrapped` holds
// the layouts of what is inside the wrapper only.
enum class Root : uint8_t { Parsed, Wrapped };

inline void expect_parses(ParseFn parse, const Case& c, RenderFn render, Root root = Root::Parsed) {
  SCOPED_TRACE(c.input);
  Parsed parsed(c.input);
  ASSERT_FALSE(parsed.lexed.error.has_value()) << parsed.lexed.error->message;
  ASSERT_TRUE(parsed.run(parse)) << parsed.error.message;
  ASSERT_TRUE(parsed.root.valid()) << "the production made more than one node";
  EXPECT_EQ(render(parsed.tree, parsed.root), c.expected);
  LayoutChecker checker;
  if (root == Root::Parsed) {
    EXPECT_EQ(checker.check(parsed.tree, parsed.root), "");
  } else {
    for (Element e : parsed.tree.children(parsed.root.node())) EXPECT_EQ(checker.check(parsed.tree, e), "");
  }
  TokenRange printed = print(parsed.tree, parsed.root);
  EXPECT_TRUE(same_tokens(parsed.lexed.tokens, printed, parsed.lexed.tokens, parsed.lexed.range))
      << to_string(parsed.lexed.tokens, printed);
}

inline void expect_error(ParseFn parse, const ErrorCase& c, RenderFn render) {
  SCOPED_TRACE(c.input);
  Parsed parsed(c.input);
  ASSERT_FALSE(parsed.lexed.error.has_value()) << parsed.lexed.error->message;
  ASSERT_FALSE(parsed.run(parse)) << render(parsed.tree, parsed.root);
  EXPECT_EQ(parsed.error.message, c.message);
  Span at = parsed.error.start;
  uint32_t column = at.location() == Span::Location::CallSite ? 0 : parsed.lexed.ranges.at(at.first()).begin.column;
  EXPECT_EQ(column, c.column);
}

}  // namespace pinfut::grammar_test

#endif  // PINFUT_SYNTAX_GRAMMAR_TEST_SUPPORT_H_
