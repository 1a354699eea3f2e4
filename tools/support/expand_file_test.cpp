#include "support/expand_file.h"

#include <gtest/gtest.h>

#include <string>

#include "lexer/lexer.h"

namespace pinfut::tools {
namespace {

TokenStream lex_ok(std::string_view source) {
  LexedSource lexed = lex(source);
  EXPECT_FALSE(lexed.error.has_value()) << source;
  return std::move(lexed.tokens);
}

// Stands for the macro: every expansion becomes the identifier `EXPANDED`.
TokenStream marker_entry(const TokenStream&, const TokenStream&) {
  return {TokenTree::ident("EXPANDED", Span::call_site())};
}

TEST(ExpandFile, HandsEachAnnotatedItemToTheEntryAsTheCompilerWould) {
  struct Case {
    const char* source;
    const char* args;
    const char* input;
    const char* file;  // after expansion
  };
  const Case cases[] = {
      {.source = "#[pinfut] trait T { fn f(); } fn after() {}",
       .args = "", .input = "trait T { fn f(); }", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut(?Send)] #[doc = \"x\"] unsafe impl A for B {} struct After;",
       .args = "?Send", .input = "#[doc = \"x\"] unsafe impl A for B {}", .file = "EXPANDED struct After;"},
      {.source = "#[doc = \"x\"] #[pinfut::pinfut] pub trait T {}",
       .args = "", .input = "#[doc = \"x\"] pub trait T {}", .file = "EXPANDED"},
      {.source = "#[pinfut::pinfut(a, b)] impl T for S {}", .args = "a, b", .input = "impl T for S {}",
       .file = "EXPANDED"},
      {.source = "#[pinfut()] #[pinfut] trait T {}", .args = "", .input = "#[pinfut] trait T {}",
       .file = "EXPANDED"},
      {.source = "#[r#pinfut] trait T {}", .args = "", .input = "trait T {}", .file = "EXPANDED"},
      // Where items end.
      {.source = "#[pinfut] const X: S = S { a: 1 }; fn after() {}",
       .args = "", .input = "const X: S = S { a: 1 };", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] pub(crate) static Y: [u8; 2] = { [0; 2] }; fn after() {}",
       .args = "", .input = "pub(crate) static Y: [u8; 2] = { [0; 2] };", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] const fn f() -> u8 { 1 } fn after() {}",
       .args = "", .input = "const fn f() -> u8 { 1 }", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] use a::{b, c}; fn after() {}",
       .args = "", .input = "use a::{b, c};", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] struct S(u8); fn after() {}",
       .args = "", .input = "struct S(u8);", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] impl<T: Fn() -> u8> Tr for S<T> where T: Clone { fn f() {} } fn after() {}",
       .args = "", .input = "impl<T: Fn() -> u8> Tr for S<T> where T: Clone { fn f() {} }",
       .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] macro_rules! m { () => {} } #[pinfut] m!(x); fn after() {}",
       .args = "", .input = "macro_rules! m { () => {} }", .file = "EXPANDED EXPANDED fn after() {}"},
      // Inline modules are entered at any depth, also under attributes...
      {.source = "mod a { pub mod b { #[pinfut] trait T {} } fn after() {} }",
       .args = "", .input = "trait T {}", .file = "mod a { pub mod b { EXPANDED } fn after() {} }"},
      {.source = "#[cfg(x)] pub(crate) mod a { #[pinfut] trait T {} } mod b;",
       .args = "", .input = "trait T {}", .file = "#[cfg(x)] pub(crate) mod a { EXPANDED } mod b;"},
      // ...but an annotated module goes to the entry whole.
      {.source = "#[pinfut] mod m { #[pinfut] trait T {} }",
       .args = "", .input = "mod m { #[pinfut] trait T {} }", .file = "EXPANDED"},
  };
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.source);
    ASSERT_FALSE(lexed.error.has_value()) << c.source;
    ExpandedFile result = expand_file(lexed.tokens, marker_entry);
    ASSERT_FALSE(result.expansions.empty()) << c.source;
    const Expansion& e = result.expansions[0];
    EXPECT_TRUE(same_tokens(e.args, lex_ok(c.args))) << c.source << "\nargs: " << to_string(e.args);
    EXPECT_TRUE(same_tokens(e.input, lex_ok(c.input))) << c.source << "\ninput: " << to_string(e.input);
    EXPECT_TRUE(same_tokens(result.tokens, lex_ok(c.file))) << c.source << "\nfile: " << to_string(result.tokens);
    // The call site is the removed attribute's `#`.
    ASSERT_EQ(e.attribute.location(), Span::Location::Input) << c.source;
    ASSERT_LT(e.attribute.first(), lexed.ranges.size()) << c.source;
    std::string_view at = std::string_view(c.source).substr(lexed.ranges[e.attribute.first()].begin.offset);
    EXPECT_TRUE(at.starts_with("#[pinfut") || at.starts_with("#[r#pinfut")) << c.source << "\nat: " << at;
  }
}

TEST(ExpandFile, LeavesEverythingElseAlone) {
  const char* const sources[] = {
      "#[pinfut = \"x\"] trait T {}",
      "#[pinfut[x]] trait T {}",
      "#[other::pinfut] trait T {}",
      "#[pinfut::other] trait T {}",
      "#[::pinfut] trait T {}",
      "#![pinfut] trait T {}",
      "trait T { #[pinfut] fn f(); }",
      "fn f() { #[pinfut] trait T {} }",
      "m! { #[pinfut] trait T {} }",
      "m!(mod a { #[pinfut] trait T {} });",
  };
  for (const char* source : sources) {
    TokenStream tokens = lex_ok(source);
    int calls = 0;
    ExpandedFile result = expand_file(tokens, [&calls](const TokenStream&, const TokenStream& input) {
      ++calls;
      return input;
    });
    EXPECT_EQ(calls, 0) << source;
    EXPECT_TRUE(result.expansions.empty()) << source;
    EXPECT_TRUE(same_tokens(result.tokens, tokens)) << source;
  }
}

TEST(ExpandFile, ItemEndNeverStallsOnTruncatedItems) {
  for (const char* source : {"#[a]", "#[a] #[b] struct S", "pub const X: u8 = { 1 }", "x"}) {
    TokenStream tokens = lex_ok(source);
    EXPECT_EQ(item_end(tokens, 0), tokens.size()) << source;
  }
}

TEST(ExpandFile, FindsTheFirstGroupNestedTooDeeply) {
  LexedSource lexed = lex("[()] { ((x)) }");
  ASSERT_FALSE(lexed.error.has_value());
  EXPECT_EQ(group_nested_deeper_than(lexed.tokens, 3), nullptr);
  const TokenTree* deep = group_nested_deeper_than(lexed.tokens, 2);
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(lexed.ranges[deep->span.first()].begin.column, 9u);
  EXPECT_EQ(group_nested_deeper_than(lexed.tokens, 0), &lexed.tokens[0]);
}

}  // namespace
}  // namespace pinfut::tools
