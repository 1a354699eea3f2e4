#include "syntax/invisible_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "lexer/lexer.h"

namespace pinfut {
namespace {

// The lexer cannot write invisible groups: `@[ ... ]` stands for one here.
void mark_invisible(TokenStream& tokens) {
  TokenStream out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].is_group()) mark_invisible(tokens[i].stream);
    if (tokens[i].is_punct('@') && i + 1 < tokens.size() && tokens[i + 1].is_group(Delimiter::Bracket)) {
      mark_invisible(tokens[i + 1].stream);
      tokens[i + 1].delimiter = Delimiter::None;
      continue;
    }
    out.push_back(tokens[i]);
  }
  tokens = out;
}

std::string show(const TokenStream& tokens) {
  std::string out;
  for (const TokenTree& t : tokens) {
    if (!out.empty()) out += ' ';
    if (t.is_group(Delimiter::None)) {
      out += "«" + show(t.stream) + "»";
    } else if (t.is_group()) {
      static constexpr const char* kOpen[] = {"(", "{", "["};
      static constexpr const char* kClose[] = {")", "}", "]"};
      out += kOpen[static_cast<int>(t.delimiter)] + show(t.stream) + kClose[static_cast<int>(t.delimiter)];
    } else {
      out += to_string(t);
    }
  }
  return out;
}

TEST(InvisibleGroups, OpensFragmentsThatSpliceUnchanged) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {.input = "fn f<@['a]>()", .expected = "fn f < ' a > ()"},
      {.input = "@[pub(crate)] trait T {}", .expected = "pub (crate) trait T {}"},
      {.input = "@[] trait T {}", .expected = "trait T {}"},
      {.input = "#[@[doc = \"d\"]] trait T {}", .expected = "# [doc = \"d\"] trait T {}"},
      {.input = "impl @[std::fmt::Display] for S {}", .expected = "impl std : : fmt : : Display for S {}"},
      {.input = "fn f() @[{ x }]", .expected = "fn f () {x}"},
      {.input = "impl T for S { @[fn f() {}] }", .expected = "impl T for S {fn f () {}}"},
      {.input = "@[@[u8]]", .expected = "u8"},
      // Operands whose grouping carries meaning stay grouped.
      {.input = "{ 2 * @[1 + 2] }", .expected = "{2 * «1 + 2»}"},
      {.input = "fn f() -> @[&str];", .expected = "fn f () - > «& str» ;"},
      {.input = "fn f(x: @[Vec<u8>])", .expected = "fn f (x : «Vec < u8 >»)"},
  };
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.input);
    ASSERT_FALSE(lexed.error.has_value()) << c.input;
    mark_invisible(lexed.tokens);
    open_transparent_groups(lexed.tokens);
    EXPECT_EQ(show(lexed.tokens), c.expected) << c.input;
  }
}

TEST(InvisibleGroups, LeavesStreamsWithoutThemAlone) {
  LexedSource lexed = lex("trait T { fn f(&self) -> (u8, u8); }");
  TokenStream before = lexed.tokens;
  EXPECT_FALSE(open_transparent_groups(lexed.tokens));
  EXPECT_TRUE(same_tokens(before, lexed.tokens));
}

}  // namespace
}  // namespace pinfut
