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

}  // namespace
}  // namespace pinfut
