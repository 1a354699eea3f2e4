#include "token/token.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(TokenBuffer, RawIdentNeverEqualsPlain) {
  TokenBuffer tokens;
  TokenId raw = tokens.add_ident("gen", Span(), true);
  TokenId plain = tokens.add_ident("gen", Span());
  EXPECT_FALSE(tokens.is_word(raw, "gen"));
  EXPECT_TRUE(tokens.is_word(plain, "gen"));
  EXPECT_FALSE(same_tokens(tokens, tokens.whole(raw), tokens, tokens.whole(plain)));
  // Only a plain identifier is a keyword.
  EXPECT_EQ(tokens[raw].keyword, Keyword::None);
  EXPECT_TRUE(tokens[plain].is(Keyword::Gen));
  EXPECT_EQ(to_string(tokens, raw), "r#gen");
}

// `a (b [c] d) e`, built by hand: a group's end is the position after its
// content, and one level is walked by stepping to the ends.
TEST(TokenBuffer, GroupsAreRangesOfTheFlatBuffer) {
  TokenBuffer tokens;
  TokenId a = tokens.add_ident("a", Span::input(0));
  TokenId paren = tokens.open_group(Delimiter::Parenthesis, Span::input(1));
  tokens.add_ident("b", Span::input(2));
  TokenId bracket = tokens.open_group(Delimiter::Bracket, Span::input(3));
  tokens.add_ident("c", Span::input(4));
  tokens.close_group(bracket);
  tokens.add_ident("d", Span::input(5));
  tokens.close_group(paren);
  TokenId e = tokens.add_ident("e", Span::input(6));
  TokenRange all{0, static_cast<uint32_t>(tokens.size())};

  EXPECT_EQ(tokens.next(a), paren);
  EXPECT_EQ(tokens.next(paren), e);
  EXPECT_EQ(tokens.content(paren).begin, 2u);
  EXPECT_EQ(tokens.content(paren).end, 6u);
  EXPECT_EQ(tokens.whole(bracket).size(), 2u);
  EXPECT_EQ(count_top_level(tokens, all), 3u);
  EXPECT_EQ(count_top_level(tokens, tokens.content(paren)), 3u);
  std::vector<uint32_t> level;
  for (TokenId id : TokenLevel(tokens, tokens.content(paren))) level.push_back(id.index);
  EXPECT_EQ(level, (std::vector<uint32_t>{2, 3, 5}));
  EXPECT_EQ(to_string(tokens, all), "a (b [c] d) e");
  EXPECT_EQ(to_string(tokens, paren), "(b [c] d)");
}

// A copy from the buffer itself reads positions that its own growth moves;
// a copy from another buffer brings its texts along.
TEST(TokenBuffer, CopiesKeepSpansOriginsAndNesting) {
  TokenBuffer tokens;
  TokenId group = tokens.open_group(Delimiter::Brace, Span::input(0), 0);
  tokens.add_ident("x", Span::input(1), false, 1);
  tokens.add_op("->", Span::input(2));
  tokens.add_literal("\"s\"", Span::input(3), 3);
  tokens.close_group(group);
  TokenRange original = tokens.whole(group);
  for (int round = 0; round < 12; ++round) {
    // Each round doubles the buffer by copying all of it.
    TokenRange all{0, static_cast<uint32_t>(tokens.size())};
    TokenRange copy = tokens.add_copies(tokens, all);
    ASSERT_TRUE(same_tokens(tokens, all, tokens, copy)) << round;
  }
  TokenBuffer other;
  other.add_ident("first", Span());
  TokenId copied = other.add_copy(tokens, TokenId{static_cast<uint32_t>(tokens.size() - original.size())});
  EXPECT_TRUE(same_tokens(other, other.whole(copied), tokens, original));
  EXPECT_EQ(to_string(other, copied), "{x -> \"s\"}");
  for (uint32_t k = 0; k < original.size(); ++k) {
    const Token& a = tokens.at(original.begin + k);
    const Token& b = other.at(copied.index + k);
    EXPECT_EQ(a.span, b.span) << k;
    EXPECT_EQ(a.origin, b.origin) << k;
  }
}

// A token changed in place is no input token any more.
TEST(TokenBuffer, SetTextClearsTheOriginAndRereadsTheKeyword) {
  TokenBuffer tokens;
  TokenId ident = tokens.add_ident("self", Span::input(4), false, 4);
  TokenId raw = tokens.add_ident("x", Span::input(5), true, 5);
  EXPECT_TRUE(tokens[ident].is(Keyword::SelfValue));
  tokens.set_text(ident, "__self");
  EXPECT_EQ(tokens.text(ident), "__self");
  EXPECT_EQ(tokens[ident].keyword, Keyword::None);
  EXPECT_EQ(tokens[ident].origin, kNoOrigin);
  EXPECT_EQ(tokens[ident].span, Span::input(4));
  tokens.set_text(ident, "fn");
  EXPECT_TRUE(tokens[ident].is(Keyword::Fn));
  tokens.set_text(raw, "fn");
  EXPECT_EQ(tokens[raw].keyword, Keyword::None);
  // The span alone may change: still the same input token.
  TokenId other = tokens.add_ident("y", Span::input(6), false, 6);
  tokens.set_span(other, Span::call_site());
  EXPECT_EQ(tokens[other].origin, 6u);
}

// Far deeper than any native stack holds frames for: every operation below
// would overflow if it recursed once per level.
TEST(TokenBuffer, DeepNestingCostsNoStack) {
  constexpr uint32_t kDepth = 1'000'000;
  auto deep = [](char leaf) {
    TokenBuffer tokens;
    std::vector<TokenId> open;
    for (uint32_t i = 0; i < kDepth; ++i) {
      open.push_back(tokens.open_group(i % 2 == 0 ? Delimiter::Parenthesis : Delimiter::None, Span()));
    }
    tokens.add_punct(leaf, Spacing::Alone, Span());
    for (size_t i = open.size(); i-- > 0;) tokens.close_group(open[i]);
    return tokens;
  };
  TokenBuffer a = deep('+');
  TokenRange whole_a{0, kDepth + 1};
  TokenBuffer copy;
  TokenRange copied = copy.add_copies(a, whole_a);
  EXPECT_TRUE(same_tokens(copy, copied, a, whole_a));
  EXPECT_FALSE(same_tokens(deep('-'), whole_a, a, whole_a));
  EXPECT_EQ(count_top_level(copy, copied), 1u);
  // Half the groups are invisible and print nothing.
  EXPECT_EQ(to_string(copy, copied).size(), kDepth + 1);
  // Replacing a buffer frees it at once.
  a = deep('*');
  EXPECT_EQ(a.at(kDepth).punct, '*');
}

}  // namespace
}  // namespace pinfut
