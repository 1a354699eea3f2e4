#include "syntax/layout_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pinfut {
namespace {

// Hand-built trees that do and do not fit: the checker is what holds the
// parser to node_kinds.def, so it must also say no.
TEST(LayoutCheck, SaysWhichNodeDoesNotFit) {
  TokenBuffer tokens;
  Tree tree(tokens);
  TokenId quote = tokens.add_punct('\'', Spacing::Joint, Span::call_site());
  TokenId name = tokens.add_ident("a", Span::call_site());
  const LayoutChecker checker;
  EXPECT_EQ(checker.check(tree, tree.add(NodeKind::Lifetime, {quote, name})), "");
  std::string misfit = checker.check(tree, tree.add(NodeKind::Lifetime, {name}));
  EXPECT_NE(misfit.find("Lifetime"), std::string::npos) << misfit;
  // A delimited kind must be its group.
  EXPECT_NE(checker.check(tree, tree.add(NodeKind::Block, {})), "");
  // Inside a node that fits, the one that does not is found.
  NodeId bad = tree.add(NodeKind::TypeReference, {tokens.add_punct('&', Spacing::Alone, Span::call_site())});
  Element inner[] = {bad};
  NodeId paren = tree.add_group(NodeKind::TypeParen, Delimiter::Parenthesis, Span::call_site(), inner);
  EXPECT_NE(checker.check(tree, paren).find("TypeReference"), std::string::npos) << checker.check(tree, paren);
}

// A list of any length is matched without recursion per element.
TEST(LayoutCheck, LongListsFit) {
  TokenBuffer tokens;
  Tree tree(tokens);
  std::vector<Element> items;
  for (int i = 0; i < 200'000; ++i) {
    TokenId semi = tokens.add_punct(';', Spacing::Alone, Span::call_site());
    items.push_back(semi);
  }
  TokenId braces = tokens.open_group(Delimiter::Brace, Span::call_site());
  tokens.close_group(braces);
  EXPECT_EQ(LayoutChecker().check(tree, tree.add_delimited(NodeKind::Block, braces, items)), "");
}

}  // namespace
}  // namespace pinfut
