/*
 * Pins the exact text and positions that span reporting gives for small sources lexed on the spot.
 * Expected positions are the line and column in those sources, so editing a source string moves
 * the expectations too. An input span is an index into one source's `ranges`, so its tokens and
 * that table have to be passed together.
 */
#include "support/span_report.h"

#include <gtest/gtest.h>

#include <string>

namespace pinfut::tools {
namespace {

// A lex error is recorded but does not stop the test: gtest's ASSERT macros return without a
// value, so they cannot be used in a function that has a result.
LexedSource lex_ok(std::string_view source) {
  LexedSource lexed = lex(source);
  EXPECT_FALSE(lexed.error.has_value()) << source;
  return lexed;
}

// Steps by index, not from one token's end to the next, so tokens nested in groups get the span
// too.
void set_spans(TokenBuffer& tokens, TokenRange range, Span span) {
  for (uint32_t i = range.begin; i < range.end; ++i) tokens.set_span(TokenId{i}, span);
}

TEST(SpanReport, FormatsEveryKindOfSpan) {
  LexedSource lexed = lex_ok("ab\n  cd");  // `ab` is input 0 at 1:1, `cd` input 1 at 2:3
  struct Case {
    Span span;
    const char* expected;
  };
  // The source has ranges 0 and 1 only, which puts input 9 outside the table. Resolving an input
  // span at another site keeps its position and adds just the suffix.
  const Case cases[] = {
      {.span = Span::call_site(), .expected = "call_site"},
      {.span = Span::mixed_site(), .expected = "mixed_site"},
      {.span = Span::input(1), .expected = "2:3"},
      {.span = Span::input(0).join(Span::input(1)), .expected = "1:1..2:3"},
      {.span = Span::input(1).resolved_at(Span::mixed_site()), .expected = "2:3 @mixed_site"},
      {.span = Span::mixed_site().located_at(Span::input(0)), .expected = "1:1 @mixed_site"},
      {.span = Span::input(0).resolved_at(Span::call_site()), .expected = "1:1 @call_site"},
      {.span = Span::call_site().resolved_at(Span::mixed_site()), .expected = "call_site @mixed_site"},
      {.span = Span::mixed_site().resolved_at(Span::call_site()), .expected = "mixed_site @call_site"},
      {.span = Span::input(9), .expected = "invalid#9"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_span(c.span, lexed.ranges), c.expected) << c.expected;
}

// The item reaches the entry with its own spans, so the listing shows input
// positions; generated tokens show their compositions.
TEST(SpanReport, ListsOneTokenPerLineWithItsSpan) {
  LexedSource lexed = lex_ok("mod m {\n  #[pinfut]\n  trait T<'a>: r#Send {}\n}");
  // The callback appends to the buffer it copies from, and its result runs from the first copy to
  // the buffer's end, so whatever is added in between counts as output.
  ExpandedFile expanded = expand_file(lexed.tokens, lexed.range, [](TokenBuffer& tokens, TokenRange, TokenRange input) {
    TokenRange out = tokens.add_copies(tokens, input);
    TokenId hidden = tokens.open_group(Delimiter::None, Span::call_site());
    tokens.add_ident("x", Span::mixed_site());
    tokens.close_group(hidden);
    tokens.add_literal("\"a\nb\"", Span::call_site().resolved_at(Span::mixed_site()));
    // This quote is at the call site and its name at input 0, the `mod` at 1:1. They neither share
    // a span nor adjoin in the input, so they are listed on two lines, unlike the copied `'a`.
    tokens.add_punct('\'', Spacing::Joint, Span::call_site());
    tokens.add_ident("split", Span::input(0));
    return TokenRange{out.begin, static_cast<uint32_t>(tokens.size())};
  });
  EXPECT_EQ(list_spans(lexed.tokens, expanded.expansions, lexed.ranges),
            "== 2:3\n"
            "trait\t3:3\n"
            "T\t3:9\n"
            "<\t3:10\n"
            "'a\t3:11\n"
            ">\t3:13\n"
            ":\t3:14\n"
            "r#Send\t3:16\n"
            "{\t3:23\n"
            "}\t3:23\n"
            "⟦\tcall_site\n"
            "x\tmixed_site\n"
            "⟧\tcall_site\n"
            "\"a\\nb\"\tcall_site @mixed_site\n"
            "'\tcall_site\n"
            "split\t1:1\n");
}

TEST(SpanReport, ReportsCompileErrorsAtTheirIdentifier) {
  LexedSource lexed = lex_ok("#[pinfut]\ntrait T {}\n");
  // A group takes one slot and its content follows: `#` is 0, the bracket group 1, `pinfut` 2 and
  // `trait` 3.
  const Span trait_span = lexed.tokens.at(3).span;  // at 2:1
  struct Case {
    const char* output;
    Span span;
    std::vector<std::string> expected;  // "L:C message"
  };
  const Case cases[] = {
      {.output = R"(::core::compile_error! { "expected `impl`, \"q\"\u{21}" })", .span = Span::call_site(),
       .expected = {"1:1 expected `impl`, \"q\"!"}},
      {.output = R"(::core::compile_error! { "bad" })", .span = trait_span, .expected = {"2:1 bad"}},
      {.output = R"(::core::compile_error! { "a" } ::core::compile_error! { "b" })", .span = Span::mixed_site(),
       .expected = {"1:1 a", "1:1 b"}},
      {.output = R"(compile_error!("bare"))", .span = Span::call_site(), .expected = {"1:1 bare"}},
      {.output = R"(trait T { ::core::compile_error! { "inside" } })", .span = Span::call_site(), .expected = {}},
      {.output = R"(::core::compile_error!)", .span = Span::call_site(), .expected = {}},
  };
  for (const Case& c : cases) {
    LexedSource output = lex_ok(c.output);
    Expansion e;
    e.attribute = lexed.tokens.at(0).span;
    e.output = output.range;
    // Lexing gave these tokens spans that index the output's own ranges; they must be replaced
    // before being looked up in the input's table.
    set_spans(output.tokens, output.range, c.span);
    std::vector<std::string> got;
    for (const Diagnostic& d : compile_errors(output.tokens, e, lexed.ranges)) {
      got.push_back(std::to_string(d.position.line) + ":" + std::to_string(d.position.column) + " " + d.message);
    }
    EXPECT_EQ(got, c.expected) << c.output;
  }
}

TEST(SpanReport, ReadsTheValueOfStringLiterals) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view literal;
    std::string_view expected;
  };
  const Case cases[] = {
      {.literal = R"("a\nb\t\\\0x")"sv, .expected = "a\nb\t\\\0x"sv},
      {.literal = R"("\x41\u{1F600}\u{4_1}")", .expected = "A\xF0\x9F\x98\x80" "A"},
      {.literal = "\"joined \\\n      line\"", .expected = "joined line"},
      {.literal = R"("bad \u{110000} \q")", .expected = "bad \\u{110000} \\q"},
      {.literal = R"###(r#"raw "quoted" \n"#)###", .expected = "raw \"quoted\" \\n"},
      {.literal = R"(r"")", .expected = ""},
      {.literal = "42", .expected = "42"},
  };
  for (const Case& c : cases) EXPECT_EQ(string_literal_value(c.literal), c.expected) << c.literal;
}

}  // namespace
}  // namespace pinfut::tools
