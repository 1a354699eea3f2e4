#include "syntax/print.h"

#include <gtest/gtest.h>

#include <string>

namespace pinfut {
namespace {

// `(a) [b]` as the compiler hands it over: every token an input token at its
// own span. The tree holds the parenthesis as a delimited node with `a` as
// its child, and the bracket as a raw group token.
class Printing : public ::testing::Test {
 protected:
  Printing() : tree(tokens) {
    paren = tokens.open_group(Delimiter::Parenthesis, Span::input(0), 0);
    a = tokens.add_ident("a", Span::input(1), false, 1);
    tokens.close_group(paren);
    bracket = tokens.open_group(Delimiter::Bracket, Span::input(2), 2);
    tokens.add_ident("b", Span::input(3), false, 3);
    tokens.close_group(bracket);
    input = {0, static_cast<uint32_t>(tokens.size())};
    Element content[] = {a};
    delimited = tree.add_delimited(NodeKind::TypeParen, paren, content);
    root = tree.add(NodeKind::TypeTuple, {delimited, bracket});
  }

  // Same tokens, spans and origins as `expected` of the input.
  void expect_input(TokenRange printed, TokenRange expected) const {
    ASSERT_TRUE(same_tokens(tokens, printed, tokens, expected)) << to_string(tokens, printed);
    for (uint32_t k = 0; k < printed.size(); ++k) {
      EXPECT_EQ(tokens.at(printed.begin + k).span, tokens.at(expected.begin + k).span) << k;
      EXPECT_EQ(tokens.at(printed.begin + k).origin, tokens.at(expected.begin + k).origin) << k;
    }
  }

  TokenBuffer tokens;
  Tree tree;
  TokenId paren, a, bracket;
  TokenRange input;
  NodeId delimited, root;
};

TEST_F(Printing, DelimitedNodesAndRawGroupsPrintTheirGroupWithSpanAndOrigin) {
  expect_input(print(tree, root), input);
  expect_input(print(tree, delimited), tokens.whole(paren));
  expect_input(print(tree, Element(bracket)), tokens.whole(bracket));
  expect_input(print_children(tree, delimited), tokens.whole(a));
}

// A delimited node's group is its own, whatever it holds now; a new group
// carries the span it was made with and no origin.
TEST_F(Printing, ChangedContentAndNewGroups) {
  tree.replace(delimited, 0, tokens.add_ident("x", Span::call_site()));
  Element inside[] = {root};
  NodeId braces = tree.add_group(NodeKind::TokenGroup, Delimiter::Brace, Span::mixed_site(), inside);
  TokenRange printed = print(tree, braces);
  EXPECT_EQ(to_string(tokens, printed), "{(x) [b]}");
  const Token& brace = tokens.at(printed.begin);
  EXPECT_EQ(brace.span, Span::mixed_site());
  EXPECT_EQ(brace.origin, kNoOrigin);
  const Token& group = tokens.at(printed.begin + 1);
  EXPECT_EQ(group.span, Span::input(0));
  EXPECT_EQ(group.origin, 0u);
  EXPECT_EQ(tokens.at(printed.begin + 2).origin, kNoOrigin);
  EXPECT_EQ(to_string(tokens, print_children(tree, braces)), "(x) [b]");
  // An empty slot prints nothing.
  EXPECT_TRUE(print(tree, tree.add(NodeKind::Generics, {})).empty());
}

}  // namespace
}  // namespace pinfut
