#include "support/rust_printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lexer/lexer.h"

namespace pinfut::tools {
namespace {

LexedSource lex_ok(std::string_view source) {
  LexedSource lexed = lex(source);
  EXPECT_FALSE(lexed.error.has_value()) << source << "\n" << (lexed.error ? lexed.error->message : "");
  return lexed;
}

// Printing is faithful when re-lexing gives the same tokens, spacing included,
// and stable when printing those again gives the same text.
void expect_faithful(const TokenBuffer& tokens, TokenRange range, std::string_view context) {
  std::string text = print_rust(tokens, range);
  LexedSource again = lex(text);
  ASSERT_FALSE(again.error.has_value()) << context << "\nprinted:\n" << text;
  EXPECT_TRUE(same_tokens(tokens, range, again.tokens, again.range)) << context << "\nprinted:\n" << text;
  EXPECT_EQ(print_rust(again.tokens, again.range), text) << context;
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
      // A block as a const generic argument stays inside the angle brackets.
      {.input = "impl IsError<{ Level::Bug }> for () {} struct S<const N: usize = { 3 }>;",
       .expected = "impl IsError<{ Level::Bug }> for () {}\nstruct S<const N: usize = { 3 }>;\n"},
      // Items, statements and match arms go on lines of their own.
      {.input = "mod m { fn f() { if a { b } else { c } match x { A => {} B => 1, } let y = S { a }.b; } }",
       .expected = "mod m {\n    fn f() {\n        if a { b } else { c }\n        match x {\n            A => {}\n"
                   "            B => 1,\n        }\n        let y = S { a }.b;\n    }\n}\n"},
  };
  for (const Case& c : cases) {
    LexedSource lexed = lex_ok(c.input);
    EXPECT_EQ(print_rust(lexed.tokens, lexed.range), c.expected) << c.input;
    expect_faithful(lexed.tokens, lexed.range, c.input);
  }
}

TEST(RustPrinter, PrintsTheContentOfInvisibleGroups) {
  LexedSource inner = lex_ok("a + b");
  LexedSource lexed = lex_ok("x *");
  TokenBuffer& tokens = lexed.tokens;
  TokenId group = tokens.open_group(Delimiter::None, Span::call_site());
  tokens.add_copies(inner.tokens, inner.range);
  tokens.close_group(group);
  tokens.close_group(tokens.open_group(Delimiter::None, Span::call_site()));
  EXPECT_EQ(print_rust(tokens, {0, static_cast<uint32_t>(tokens.size())}), "x * a + b\n");
  EXPECT_EQ(print_rust(tokens, {}), "");
  // A brace group's lines are decided by what it holds, invisible groups
  // included; an attribute needs its `#` beside it to count.
  LexedSource statement = lex_ok("a; b");
  LexedSource hash = lex_ok("#");
  LexedSource brackets = lex_ok("[x] y");
  TokenBuffer braces;
  TokenId outer = braces.open_group(Delimiter::Brace, Span::call_site());
  TokenId hidden = braces.open_group(Delimiter::None, Span::call_site());
  braces.add_copies(statement.tokens, statement.range);
  braces.close_group(hidden);
  braces.close_group(outer);
  outer = braces.open_group(Delimiter::Brace, Span::call_site());
  hidden = braces.open_group(Delimiter::None, Span::call_site());
  braces.add_copies(hash.tokens, hash.range);
  braces.close_group(hidden);
  braces.add_copies(brackets.tokens, brackets.range);
  braces.close_group(outer);
  EXPECT_EQ(print_rust(braces, {0, static_cast<uint32_t>(braces.size())}), "{\n    a;\n    b\n}\n{ #[x] y }\n");
}

// Generated tokens need not look like lexed ones: an alone `:` before `:`
// or an alone `'` still print as what they are.
TEST(RustPrinter, KeepsGeneratedSpacing) {
  TokenBuffer tokens;
  tokens.add_punct(':', Spacing::Alone, Span());
  tokens.add_punct(':', Spacing::Alone, Span());
  tokens.add_op("::", Span());
  tokens.add_ident("core", Span());
  tokens.add_punct('>', Spacing::Alone, Span());
  tokens.add_punct('>', Spacing::Joint, Span());
  tokens.add_punct('=', Spacing::Alone, Span());
  TokenRange all = {0, static_cast<uint32_t>(tokens.size())};
  EXPECT_EQ(print_rust(tokens, all), ": : ::core > >=\n");
  expect_faithful(tokens, all, "generated");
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
    LexedSource lexed = lex_ok(content.str());
    expect_faithful(lexed.tokens, lexed.range, name);
  }
}

}  // namespace
}  // namespace pinfut::tools
