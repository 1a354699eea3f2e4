/*
 * Checks `expand_file` and `item_end` on small Rust sources, with stub entries in place of the
 * real macro. A source is lexed by `lex_ok`, expanded in the very buffer it was lexed into, and
 * the resulting ranges are compared as tokens. `same_as` does that by lexing the expected text
 * into a second buffer. The tests cover which attributes count, where items end, how deep modules
 * are walked and what happens when an item is cut short.
 */
#include "support/expand_file.h"

#include <gtest/gtest.h>

#include <string>

#include "lexer/lexer.h"

namespace pinfut::tools {
namespace {

// Uses `EXPECT` because gtest's `ASSERT` macros return without a value and so cannot stand in a
// function that returns one. A lexing error therefore marks the test as failed, but the caller
// goes on with what was lexed.
LexedSource lex_ok(std::string_view source) {
  LexedSource lexed = lex(source);
  EXPECT_FALSE(lexed.error.has_value()) << source;
  return lexed;
}

// Whether `range` of `tokens` is what `source` lexes to.
bool same_as(const TokenBuffer& tokens, TokenRange range, std::string_view source) {
  // The expected tokens live in their own buffer, so `tokens` stays unchanged and the two ranges
  // index different buffers.
  LexedSource expected = lex_ok(source);
  return same_tokens(tokens, range, expected.tokens, expected.range);
}

// Stands for the macro: every expansion becomes the identifier `EXPANDED`.
TokenRange marker_entry(TokenBuffer& tokens, TokenRange, TokenRange) {
  // Neither the arguments nor the item are looked at: one expansion is always one token, which
  // makes the expanded file easy to write down in the cases.
  TokenId id = tokens.add_ident("EXPANDED", Span::call_site());
  return tokens.whole(id);
}

// Only the first expansion's arguments and input are compared; later ones show in the expanded
// file alone. The `macro_rules!` row has two, hence `EXPANDED EXPANDED` in its result.
TEST(ExpandFile, HandsEachAnnotatedItemToTheEntryAsTheCompilerWould) {
  struct Case {
    const char* source;
    const char* args;
    const char* input;
    const char* file;  // after expansion
  };
  // Many rows end in a second item such as `fn after() {}`. It guards both sides of the item's
  // end: an item read too far would swallow it, and one cut too early would leave stray tokens in
  // front of it.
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
      // Brace groups before the body or the `;`: const generic arguments and
      // defaults.
      {.source = "#[pinfut] impl IsError<{ Level::Bug }> for () {} fn after() {}",
       .args = "", .input = "impl IsError<{ Level::Bug }> for () {}", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] struct S<const N: usize = { 3 }>; fn after() {}",
       .args = "", .input = "struct S<const N: usize = { 3 }>;", .file = "EXPANDED fn after() {}"},
      {.source = "#[pinfut] type A = B<{ 3 }>; fn after() {}",
       .args = "", .input = "type A = B<{ 3 }>;", .file = "EXPANDED fn after() {}"},
      // What the item parser does not read still goes to the entry whole,
      // which reports it.
      {.source = "#[pinfut] trait T { fn f() } fn after() {}",
       .args = "", .input = "trait T { fn f() }", .file = "EXPANDED fn after() {}"},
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
    // Names the source in every failure below, since those messages print only the ranges.
    SCOPED_TRACE(c.source);
    LexedSource lexed = lex_ok(c.source);
    ExpandedFile result = expand_file(lexed.tokens, lexed.range, marker_entry);
    // Stops here on an empty list, because the next line takes its first element.
    ASSERT_FALSE(result.expansions.empty());
    const Expansion& e = result.expansions[0];
    // The expansion appended to this same buffer, so all the ranges in `result` have to be read
    // from it.
    const TokenBuffer& tokens = lexed.tokens;
    EXPECT_TRUE(same_as(tokens, e.args, c.args)) << "args: " << to_string(tokens, e.args);
    EXPECT_TRUE(same_as(tokens, e.input, c.input)) << "input: " << to_string(tokens, e.input);
    EXPECT_TRUE(same_as(tokens, result.tokens, c.file)) << "file: " << to_string(tokens, result.tokens);
    // The call site is the removed attribute's `#`.
    ASSERT_EQ(e.attribute.location(), Span::Location::Input);
    // A span's `first()` is an index into the lexer's `ranges`, so it is checked before it is used
    // as one.
    ASSERT_LT(e.attribute.first(), lexed.ranges.size());
    // The source from the `#` onwards. With `#[doc = "x"] #[pinfut::pinfut] pub trait T {}` the
    // offset is 13, past the `doc` attribute and the space, so the text starts with `#[pinfut`.
    std::string_view at = std::string_view(c.source).substr(lexed.ranges[e.attribute.first()].begin.offset);
    EXPECT_TRUE(at.starts_with("#[pinfut") || at.starts_with("#[r#pinfut")) << "at: " << at;
  }
}

// Three groups of near misses: attributes of another shape (`= "x"`, square brackets, inner `#!`),
// other paths, and proper attributes in places that are not walked, namely trait bodies, function
// bodies and macro arguments.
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
    LexedSource lexed = lex_ok(source);
    // Counted in the entry itself, so that a call would be noticed even if it left no record in
    // `expansions`.
    int calls = 0;
    ExpandedFile result = expand_file(lexed.tokens, lexed.range, [&calls](TokenBuffer& tokens, TokenRange, TokenRange item) {
      ++calls;
      return tokens.add_copies(tokens, item);
    });
    EXPECT_EQ(calls, 0) << source;
    EXPECT_TRUE(result.expansions.empty()) << source;
    // Both ranges are of one buffer: expanding only appends to it, so `lexed.range` still denotes
    // the original file.
    EXPECT_TRUE(same_tokens(lexed.tokens, result.tokens, lexed.tokens, lexed.range)) << source;
  }
}

// Each level of inline modules was once a level of recursion; none is read
// more than once.
TEST(ExpandFile, WalksModulesNestedAtAnyDepth) {
  constexpr size_t kDepth = 100000;
  std::string source;
  for (size_t i = 0; i < kDepth; ++i) source += "mod m {";
  source += "#[pinfut] trait T {}";
  source += std::string(kDepth, '}');
  // The lexer has to cope with this depth too; if it reports an error, the test fails already
  // here.
  LexedSource lexed = lex_ok(source);
  ExpandedFile result = expand_file(lexed.tokens, lexed.range, marker_entry);
  ASSERT_EQ(result.expansions.size(), 1u);
  EXPECT_TRUE(same_as(lexed.tokens, result.expansions[0].input, "trait T {}"));
  // A brace group counts as one token plus its content, with nothing for the closing brace. Each
  // level thus adds `mod`, `m` and the group, and the innermost body holds the marker: 3 * 100000
  // + 1 = 300001.
  EXPECT_EQ(result.tokens.size(), 3 * kDepth + 1);
}

// Callers move on to the returned index, so it must lie past the start even when the item is
// incomplete. Here there is an attribute with no item, a `struct` with no end, a `const` whose
// brace group is not followed by `;`, and a lone identifier; each runs to the end of the range.
TEST(ExpandFile, ItemEndNeverStallsOnTruncatedItems) {
  for (const char* source : {"#[a]", "#[a] #[b] struct S", "pub const X: u8 = { 1 }", "x"}) {
    LexedSource lexed = lex_ok(source);
    EXPECT_EQ(item_end(lexed.tokens, lexed.range), lexed.range.end) << source;
  }
}

}  // namespace
}  // namespace pinfut::tools
