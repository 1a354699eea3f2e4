#include "syntax/fragments.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "token/open_copies.h"

namespace pinfut {
namespace {

// The lexer cannot write invisible groups: `@[ ... ]` stands for one here.
// Appends a copy of `range` with each such group made invisible and its `@`
// dropped; spans are kept.
TokenRange mark_invisible(TokenBuffer& tokens, TokenRange range) {
  auto begin = static_cast<uint32_t>(tokens.size());
  OpenCopies open(tokens);
  bool invisible_next = false;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    open.close_ending_by(i);
    const Token& t = tokens.at(i);
    if (t.is_punct('@') && i + 1 < open.level_end(range.end) && tokens.at(i + 1).is_group(Delimiter::Bracket)) {
      invisible_next = true;
      continue;
    }
    if (t.is_group()) {
      Delimiter d = invisible_next ? Delimiter::None : t.delimiter;
      Span span = t.span;
      uint32_t end = t.end;
      open.push(tokens.open_group(d, span), end);
    } else {
      tokens.add_token_copy(TokenId{i});
    }
    invisible_next = false;
  }
  open.close_ending_by(range.end);
  return {begin, static_cast<uint32_t>(tokens.size())};
}

std::string show(const TokenBuffer& tokens, TokenRange range) {
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {")", "}", "]", "»"};
  std::string out;
  std::vector<uint32_t> open;
  bool first = true;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    const Token& t = tokens.at(i);
    if (!first) out += ' ';
    first = false;
    if (t.is_group()) {
      out += kOpen[static_cast<int>(t.delimiter)];
      open.push_back(i);
      first = true;
    } else {
      out += to_string(tokens, TokenId{i});
    }
    while (!open.empty() && tokens.at(open.back()).end == i + 1) {
      out += kClose[static_cast<int>(tokens.at(open.back()).delimiter)];
      open.pop_back();
      first = false;
    }
  }
  return out;
}

TEST(Fragments, OpensFragmentsThatSpliceUnchanged) {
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
      {.input = "impl T for S { @[fn f() {}] }", .expected = "impl T for S {fn f () {}}"},
      {.input = "@[@[u8]]", .expected = "u8"},
      // Operands whose grouping carries meaning stay grouped.
      {.input = "{ 2 * @[1 + 2] }", .expected = "{2 * «1 + 2»}"},
      // A block stays one: `{ 1 } * 2` alone would be a statement and a
      // dereference; the parser reads a block fragment where a block goes.
      {.input = "fn f() @[{ x }]", .expected = "fn f () «{x}»"},
      // Items by their end too: a type or an expression that starts like one
      // stays grouped.
      {.input = "fn f(x: &@[impl A + B])", .expected = "fn f (x : & «impl A + B»)"},
      {.input = "{ @[unsafe { 1 }] as u8 }", .expected = "{«unsafe {1}» as u8}"},
      {.input = "{ @[const N: u8 = 1;] }", .expected = "{const N : u8 = 1 ;}"},
      {.input = "impl T for S { @[fn f() @[{ x }]] }", .expected = "impl T for S {fn f () «{x}»}"},
      {.input = "{ @[std::println!(\"{}\", 1);] }", .expected = "{std : : println ! (\"{}\" , 1) ;}"},
      {.input = "{ @[m!()] }", .expected = "{«m ! ()»}"},
      {.input = "fn f() -> @[&str];", .expected = "fn f () - > «& str» ;"},
      {.input = "fn f(x: @[Vec<u8>])", .expected = "fn f (x : «Vec < u8 >»)"},
      // After `::` generic arguments read alike in every place.
      {.input = "{ @[Vec::<u8>::new]() }", .expected = "{Vec : : < u8 > : : new ()}"},
      {.input = "{ @[macro_rules! m { () => {} }] }", .expected = "{macro_rules ! m {() = > {}}}"},
      // Item starts as the grammar tells them: an extern block is an item,
      // a `static` closure in braces is none.
      {.input = "{ @[extern \"C\" { fn f(); }] }", .expected = "{extern \"C\" {fn f () ;}}"},
      {.input = "{ @[static || {}] }", .expected = "{«static | | {}»}"},
      // The statement parser reads a `let` fragment, which may lack its `;`.
      {.input = "{ @[let x = 1] }", .expected = "{«let x = 1»}"},
  };
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.input);
    ASSERT_FALSE(lexed.error.has_value()) << c.input;
    TokenRange marked = mark_invisible(lexed.tokens, lexed.range);
    TokenRange opened = open_transparent_groups(lexed.tokens, marked);
    EXPECT_EQ(show(lexed.tokens, opened), c.expected) << c.input;
  }
}

TEST(Fragments, LeavesStreamsWithoutThemAlone) {
  LexedSource lexed = lex("trait T { fn f(&self) -> (u8, u8); }");
  size_t before = lexed.tokens.size();
  TokenRange opened = open_transparent_groups(lexed.tokens, lexed.range);
  EXPECT_EQ(opened.begin, lexed.range.begin);
  EXPECT_EQ(opened.end, lexed.range.end);
  EXPECT_EQ(lexed.tokens.size(), before);
}

// `«x» + «a + b»` as the compiler hands it over, every token an input
// token: what is copied stays that input token.
TEST(Fragments, CopiesKeepSpansAndOrigins) {
  TokenBuffer tokens;
  auto ident = [&](const char* text, uint32_t i) { tokens.add_ident(text, Span::input(i), false, i); };
  auto punct = [&](char ch, uint32_t i) { tokens.add_punct(ch, Spacing::Alone, Span::input(i), i); };
  TokenId first = tokens.open_group(Delimiter::None, Span::input(0), 0);
  ident("x", 1);
  tokens.close_group(first);
  punct('+', 2);
  TokenId second = tokens.open_group(Delimiter::None, Span::input(3), 3);
  ident("a", 4);
  punct('+', 5);
  ident("b", 6);
  tokens.close_group(second);
  TokenRange input{0, static_cast<uint32_t>(tokens.size())};

  TokenRange opened = open_transparent_groups(tokens, input);
  EXPECT_EQ(show(tokens, opened), "x + «a + b»");
  const uint32_t expected_origins[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(opened.size(), std::size(expected_origins));
  for (uint32_t k = 0; k < opened.size(); ++k) {
    const Token& t = tokens.at(opened.begin + k);
    EXPECT_EQ(t.origin, expected_origins[k]) << k;
    EXPECT_EQ(t.span, Span::input(expected_origins[k])) << k;
  }
}

}  // namespace
}  // namespace pinfut
