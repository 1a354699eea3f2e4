#include "token/token.h"

#include <gtest/gtest.h>

namespace pinfut {
namespace {

TEST(Span, JoinsOnlyInputSpans) {
  struct Case {
    Span a, b, expected;
  };
  const Case cases[] = {
      {.a = Span::input(1), .b = Span::input(4), .expected = Span::input(1).join(Span::input(4))},
      {.a = Span::input(1), .b = Span::input(1), .expected = Span::input(1)},
      {.a = Span::call_site(), .b = Span::input(4), .expected = Span::call_site()},
      {.a = Span::input(2), .b = Span::mixed_site(), .expected = Span::input(2)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a.join(c.b), c.expected);
  Span joined = Span::input(1).join(Span::input(4));
  EXPECT_EQ(joined.location(), Span::Location::Join);
  EXPECT_EQ(joined.first(), 1u);
  EXPECT_EQ(joined.last(), 4u);
}

TEST(Span, LocatedAtKeepsLocationAndTakesResolution) {
  Span s = Span::mixed_site().located_at(Span::input(7));
  EXPECT_EQ(s.location(), Span::Location::Input);
  EXPECT_EQ(s.first(), 7u);
  EXPECT_EQ(s.resolution(), Span::Resolution::MixedSite);
}

TEST(TokenTree, RawIdentNeverEqualsPlain) {
  EXPECT_FALSE(TokenTree::ident("gen", Span(), true).is_ident("gen"));
  EXPECT_TRUE(TokenTree::ident("gen", Span()).is_ident("gen"));
  EXPECT_FALSE(TokenTree::ident("gen", Span(), true).same_tokens(TokenTree::ident("gen", Span())));
}

// Far deeper than any native stack holds frames for: every operation below
// would overflow if it recursed once per level.
TEST(TokenTree, DeepNestingCostsNoStack) {
  constexpr size_t kDepth = 1'000'000;
  auto deep = [](char leaf) {
    TokenTree t = TokenTree::punct_char(leaf, Spacing::Alone, Span());
    for (size_t i = 0; i < kDepth; ++i) {
      TokenStream inner;
      inner.push_back(std::move(t));
      t = TokenTree::group(i % 2 == 0 ? Delimiter::Parenthesis : Delimiter::None, std::move(inner), Span());
    }
    return t;
  };
  TokenTree a = deep('+');
  TokenTree copy = a;
  EXPECT_TRUE(copy.same_tokens(a));
  EXPECT_FALSE(deep('-').same_tokens(a));
  // Half the groups are invisible and print nothing.
  EXPECT_EQ(to_string(copy).size(), kDepth + 1);
  TokenStream stream;
  stream.push_back(std::move(copy));
  EXPECT_EQ(find_group_deeper_than(stream, kDepth), nullptr);
  const TokenTree* too_deep = find_group_deeper_than(stream, kDepth - 1);
  ASSERT_NE(too_deep, nullptr);
  EXPECT_EQ(too_deep->stream.at(0).punct, '+');
  // Assignments tear down what they overwrite.
  stream[0] = a;
  stream[0] = TokenTree::ident("x", Span());
  a = deep('*');
}

TEST(TokenTree, FindsTheFirstGroupTooDeep) {
  auto group = [](Delimiter d, TokenStream s) { return TokenTree::group(d, std::move(s), Span::input(0)); };
  // ( [ x ] ) { ( [ ] ) }: the bracket inside the brace is the second group
  // three deep, the one inside the parenthesis the first two deep.
  TokenStream inner_a;
  inner_a.push_back(group(Delimiter::Bracket, {}));
  TokenStream inner_b;
  inner_b.push_back(group(Delimiter::Parenthesis, {}));
  inner_b[0].stream.push_back(group(Delimiter::Bracket, {}));
  TokenStream stream;
  stream.push_back(group(Delimiter::Parenthesis, std::move(inner_a)));
  stream.push_back(group(Delimiter::Brace, std::move(inner_b)));
  EXPECT_EQ(find_group_deeper_than(stream, 0), &stream[0]);
  EXPECT_EQ(find_group_deeper_than(stream, 1), &stream[0].stream[0]);
  EXPECT_EQ(find_group_deeper_than(stream, 2), &stream[1].stream[0].stream[0]);
  EXPECT_EQ(find_group_deeper_than(stream, 3), nullptr);
}

}  // namespace
}  // namespace pinfut
