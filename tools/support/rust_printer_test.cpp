#include "support/rust_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lexer/lexer.h"

namespace pinfut::tools {
namespace {

TokenStream lex_ok(std::string_view source) {
  LexedSource lexed = lex(source);
  EXPECT_FALSE(lexed.error.has_value()) << source << "\n" << (lexed.error ? lexed.error->message : "");
  return std::move(lexed.tokens);
}

// Printing is faithful when re-lexing gives the same tokens, spacing included,
// and stable when printing those again gives the same text.
void expect_faithful(const TokenStream& tokens, std::string_view context) {
  std::string text = print_rust(tokens);
  LexedSource again = lex(text);
  ASSERT_FALSE(again.error.has_value()) << context << "\nprinted:\n" << text;
  EXPECT_TRUE(same_tokens(tokens, again.tokens)) << context << "\nprinted:\n" << text;
  EXPECT_EQ(print_rust(again.tokens), text) << context;
}

TEST(RustPrinter, SpacesTokensApartOnlyWhereNeededOrReadable) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      // Alone punctuation before punctuation needs a space; joint never gets one.
      {.input = "a + = b; a += b; x = - -1; y = a / *p;",
       .expected = "a + = b;\na += b;\nx = - -1;\ny = a / *p;\n"},
      // Words never touch; a literal and a following `.` only where safe.
      {.input = "let _ = (b 'x', r #x, 1 u8, 1 .max(2), 1 . 2, 1. .max(2), x.0.1);",
       .expected = "let _ = (b 'x', r #x, 1 u8, 1.max(2), 1 .2, 1. .max(2), x.0.1);\n"},
      {.input = "fn f<'a, T: ?Sized>(x: &'a T, y: &mut [u8; 4], z: *const u8) -> Option<&'a T> where T: Send {}",
       .expected = "fn f<'a, T: ?Sized>(x: &'a T, y: &mut [u8; 4], z: *const u8) -> Option<&'a T> where T: Send {}\n"},
      {.input = "let v = Vec::<Vec<u8>>::new(); let w = <T as Tr>::f(); if a < b && c > d {}",
       .expected = "let v = Vec::<Vec<u8>>::new();\nlet w = <T as Tr>::f();\nif a < b && c > d {}\n"},
      {.input = "let f = move |x, (a, b)| x + a; let g = || -x; let r = &&y; m!(x); m! { x } vec![1]",
       .expected = "let f = move |x, (a, b)| x + a;\nlet g = || -x;\nlet r = &&y;\nm!(x);\nm! { x }\nvec![1]\n"},
      {.input = "use a::{b, c::{d, e}}; pub(crate) struct S { a: u8 } #![inner] #[outer] enum E { A }",
       .expected = "use a::{\n    b,\n    c::{d, e}\n};\npub(crate) struct S { a: u8 }\n#![inner]\n#[outer]\nenum E { A }\n"},
      {.input = "macro_rules! m { ($($x:expr),* $(,)?) => { $(f($x);)* }; (@a) => {} }",
       .expected = "macro_rules! m {\n    ($($x:expr),* $(,)?) => { $(f($x);)* };\n    (@a) => {}\n}\n"},
      // Items, statements and match arms go on lines of their own.
      {.input = "mod m { fn f() { if a { b } else { c } match x { A => {} B => 1, } let y = S { a }.b; } }",
       .expected = "mod m {\n    fn f() {\n        if a { b } else { c }\n        match x {\n            A => {}\n"
                   "            B => 1,\n        }\n        let y = S { a }.b;\n    }\n}\n"},
  };
  for (const Case& c : cases) {
    TokenStream tokens = lex_ok(c.input);
    EXPECT_EQ(print_rust(tokens), c.expected) << c.input;
    expect_faithful(tokens, c.input);
  }
}

TEST(RustPrinter, PrintsTheContentOfInvisibleGroups) {
  TokenStream inner = lex_ok("a + b");
  TokenStream tokens = lex_ok("x *");
  tokens.push_back(TokenTree::group(Delimiter::None, inner, Span::call_site()));
  tokens.push_back(TokenTree::group(Delimiter::None, {}, Span::call_site()));
  EXPECT_EQ(print_rust(tokens), "x * a + b\n");
  EXPECT_EQ(print_rust({}), "");
}

// Generated tokens need not look like lexed ones: an alone `:` before `:`
// or an alone `'` still print as what they are.
TEST(RustPrinter, KeepsGeneratedSpacing) {
  TokenStream tokens;
  tokens.push_back(TokenTree::punct_char(':', Spacing::Alone, Span()));
  tokens.push_back(TokenTree::punct_char(':', Spacing::Alone, Span()));
  append_punct(tokens, "::", Span());
  tokens.push_back(TokenTree::ident("core", Span()));
  tokens.push_back(TokenTree::punct_char('>', Spacing::Alone, Span()));
  tokens.push_back(TokenTree::punct_char('>', Spacing::Joint, Span()));
  tokens.push_back(TokenTree::punct_char('=', Spacing::Alone, Span()));
  EXPECT_EQ(print_rust(tokens), ": : ::core > >=\n");
  expect_faithful(tokens, "generated");
}

// Files without annotated items: what the expander prints for them must lex
// back to the very tokens it read.
TEST(RustPrinter, FixtureFilesComeBackTokenForToken) {
  const std::filesystem::path dir = std::filesystem::path(PINFUT_SOURCE_DIR) / "tests" / "expand";
  for (const char* name : {"items.rs", "literals.rs"}) {
    std::ifstream in(dir / name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream content;
    content << in.rdbuf();
    expect_faithful(lex_ok(content.str()), name);
  }
}

}  // namespace
}  // namespace pinfut::tools
