#include "lib.h"

#include <gtest/gtest.h>

#include <string>

#include "args.h"
#include "lexer/lexer.h"
#include "verbatim.h"

namespace pinfut {
namespace {

// Where a span points, as `L:C` of the input token it names; `sources` are
// lexed pieces numbered one after the other.
std::string position_of(Span span, std::initializer_list<const LexedSource*> sources) {
  switch (span.location()) {
    case Span::Location::CallSite:
      return "call_site";
    case Span::Location::MixedSite:
      return "mixed_site";
    case Span::Location::Input:
    case Span::Location::Join: {
      uint32_t index = span.first();
      for (const LexedSource* source : sources) {
        if (index < source->ranges.size()) {
          const SourcePosition& p = source->ranges[index].begin;
          return std::to_string(p.line) + ":" + std::to_string(p.column);
        }
        index -= static_cast<uint32_t>(source->ranges.size());
      }
      return "?";
    }
  }
  return "?";
}

struct EntryCase {
  const char* args;
  const char* input;
  // The printed output when accepted; empty when an error is expected.
  const char* expected = "";
  const char* message = "";
  const char* at = "";
};

// Runs the entry on lexed text; args and item share one span numbering.
struct EntryRun {
  LexedSource args;
  LexedSource item;
  TokenStream output;
};

EntryRun run_entry(const char* args, const char* input) {
  EntryRun run;
  run.args = lex(args);
  run.item = lex(input, static_cast<uint32_t>(run.args.ranges.size()));
  EXPECT_FALSE(run.args.error || run.item.error) << input;
  run.output = pinfut(run.args.tokens, run.item.tokens);
  return run;
}

// The message of a `::core::compile_error! { "msg" }` output and the
// position of its path, or empty when the output is no compile error.
std::pair<std::string, Span> compile_error_of(const TokenStream& out) {
  if (out.size() != 8 || !out[5].is_ident("compile_error") || !out[7].is_group(Delimiter::Brace)) return {"", Span()};
  const std::string& literal = out[7].stream.at(0).text;
  return {literal.substr(1, literal.size() - 2), out[0].span};
}

TEST(Entry, AcceptsExactlyTheDocumentedForms) {
  const EntryCase cases[] = {
      // Arguments.
      {.args = "", .input = "trait T {}", .expected = "trait T {}"},
      {.args = "?Send", .input = "trait T {}", .expected = "trait T {}"},
      {.args = "? Send", .input = "trait T {}", .expected = "trait T {}"},
      {.args = "?Send,", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "?Send ?Send", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "Send", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "?Sync", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "?send", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "?", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "?::core::marker::Send", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "?r#Send", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      {.args = "(?Send)", .input = "trait T {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      // Bad arguments win over a bad item.
      {.args = "Send", .input = "fn f() {}", .message = "expected #[pinfut] or #[pinfut(?Send)]", .at = "call_site"},
      // Items.
      {.args = "", .input = "unsafe trait T {}", .expected = "unsafe trait T {}"},
      {.args = "", .input = "unsafe impl T for S {}", .expected = "unsafe impl T for S {}"},
      {.args = "", .input = "pub(crate) trait T {}", .expected = "pub (crate) trait T {}"},
      {.args = "", .input = "impl<T: Clone> Tr for Vec<T> {}", .expected = "impl < T : Clone > Tr for Vec < T > {}"},
      {.args = "", .input = "impl !Tr for S {}", .expected = "impl ! Tr for S {}"},
      {.args = "", .input = "#[doc = \"x\"] trait T {}", .expected = "# [doc = \"x\"] trait T {}"},
      {.args = "", .input = "#[a] #[b] trait T { #![c] fn f(); }", .expected = "# [a] # [b] trait T {fn f () ;}"},
      {.args = "", .input = "impl Tr for S { #![c] fn f(&self) {} }", .expected = "impl Tr for S {fn f (& self) {}}"},
      {.args = "", .input = "impl S { async fn f(&self) {} }", .message = "expected a trait impl", .at = "call_site"},
      {.args = "", .input = "fn f() {}", .message = "expected one of: `unsafe`, `pub`, `trait`, `impl`", .at = "1:1"},
      {.args = "", .input = "unsafe fn f() {}", .message = "expected one of: `pub`, `trait`, `impl`", .at = "1:8"},
      {.args = "", .input = "auto trait T {}", .message = "expected one of: `unsafe`, `pub`, `trait`, `impl`", .at = "1:1"},
      {.args = "", .input = "default impl<T> Tr for T {}", .message = "expected one of: `unsafe`, `pub`, `trait`, `impl`", .at = "1:1"},
      {.args = "", .input = "pub struct S;", .message = "expected `trait`", .at = "1:5"},
      {.args = "", .input = "pub fn f() {}", .message = "expected `trait`", .at = "1:5"},
      {.args = "", .input = "", .message = "unexpected end of input, expected one of: `unsafe`, `pub`, `trait`, `impl`", .at = "call_site"},
      {.args = "", .input = "trait T {} struct S;", .message = "unexpected token", .at = "1:12"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string("args `") + c.args + "`, input `" + c.input + "`");
    EntryRun run = run_entry(c.args, c.input);
    auto [message, span] = compile_error_of(run.output);
    if (*c.message == '\0') {
      EXPECT_EQ(message, "");
      EXPECT_EQ(to_string(run.output), c.expected);
    } else {
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(position_of(span, {&run.args, &run.item}), c.at);
    }
  }
}

TEST(Entry, CompileErrorCarriesStartAndEndSpans) {
  EntryRun run = run_entry("", "fn f() {}");
  ASSERT_EQ(run.output.size(), 8u);
  EXPECT_EQ(to_string(run.output), ":: core :: compile_error ! {\"expected one of: `unsafe`, `pub`, `trait`, `impl`\"}");
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(run.output[i].span, run.item.tokens[0].span) << i;
  EXPECT_EQ(run.output[7].span, run.item.tokens[0].span);
  EXPECT_EQ(run.output[7].stream[0].span, run.item.tokens[0].span);
}

TEST(Entry, UnchangedTokensKeepTheirSpans) {
  EntryRun run = run_entry("", "impl Tr for S { fn f(&self) -> u8 { 1 } }");
  ASSERT_EQ(run.output.size(), run.item.tokens.size());
  for (size_t i = 0; i < run.output.size(); ++i) EXPECT_EQ(run.output[i].span, run.item.tokens[i].span) << i;
}

TEST(Args, ReadsTheSendFlag) {
  struct Case {
    const char* input;
    bool no_send;
  };
  const Case cases[] = {{"", false}, {"?Send", true}};
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.input);
    Result<Args> args = parse_all(lexed.tokens, Span::call_site(), Args::parse);
    ASSERT_TRUE(args.ok()) << c.input;
    EXPECT_EQ(args->no_send, c.no_send) << c.input;
  }
  // `try_parse` alone has the finer message, which the whole-stream parse
  // never shows.
  LexedSource lexed = lex("?Sync");
  ParseStream input(lexed.tokens);
  Result<Args> partial = Args::try_parse(input);
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(partial.error().message, "expected `Send`");
}

TEST(VerbatimFn, ReadsAndPrintsBodilessDeclarations) {
  struct Case {
    const char* input;
    bool ok;
    bool has_default = false;
  };
  const Case cases[] = {
      {.input = "async fn f(&self);", .ok = true},
      {.input = "#[cfg(unix)] pub default async fn f<T>(&self, t: T) -> u8 where T: Send;", .ok = true, .has_default = true},
      {.input = "fn g(&self);", .ok = true},
      {.input = "async fn f(&self) {}", .ok = false},
      {.input = "async fn f(&self); x", .ok = false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    LexedSource lexed = lex(c.input);
    Result<VerbatimFn> fn = parse_all(lexed.tokens, Span::call_site(), VerbatimFn::parse);
    ASSERT_EQ(fn.ok(), c.ok);
    if (!fn.ok()) continue;
    EXPECT_EQ(fn->default_keyword.has_value(), c.has_default);
    TokenStream printed;
    fn->to_tokens(printed);
    EXPECT_TRUE(same_tokens(printed, lexed.tokens)) << to_string(printed);
  }
}

}  // namespace
}  // namespace pinfut
