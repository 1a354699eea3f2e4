#include "expand/entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expand/args.h"
#include "lexer/lexer.h"
#include "syntax/ast.h"
#include "syntax/parse_stream.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

// Where a span points, as `L:C` of the input token it names; `sources` are
// lexed pieces numbered one after the other.
std::string position_of(Span span, std::initializer_list<const LexedPiece*> sources) {
  // Input and Join share a branch because a joined span is reported by its first token alone.
  switch (span.location()) {
    case Span::Location::CallSite:
      return "call_site";
    case Span::Location::MixedSite:
      return "mixed_site";
    case Span::Location::Input:
    case Span::Location::Join: {
      uint32_t index = span.first();
      for (const LexedPiece* source : sources) {
        if (index < source->ranges.size()) {
          const SourcePosition& p = source->ranges[index].begin;
          return std::to_string(p.line) + ":" + std::to_string(p.column);
        }
        // Rebases the index onto the next piece: if the first piece has 2 ranges, index 3 becomes
        // 1, the second range of the next piece. An index past the last piece ends as `?`.
        index -= static_cast<uint32_t>(source->ranges.size());
      }
      return "?";
    }
  }
  return "?";
}

// One row of the table: a non-empty `message` makes it an error case, in which `message` and `at`
// are compared and `expected` is not.
struct EntryCase {
  const char* args;
  const char* input;
  // The printed output when accepted; empty when an error is expected.
  const char* expected = "";
  const char* message = "";
  // Written the way position_of prints it, such as `1:8` or `call_site`.
  const char* at = "";
};

// Runs the entry on lexed text: args and item in one buffer, sharing one
// span numbering, as the bridge decodes them.
struct EntryRun {
  EntryRun(const char* args_source, const char* item_source) {
    args = lex_into(tokens, args_source);
    // Numbering of the item's spans starts where the arguments' ended, so one index names one
    // token across both pieces. position_of relies on this when it is given the pieces in the same
    // order.
    item = lex_into(tokens, item_source, static_cast<uint32_t>(args.ranges.size()));
    // A source that does not lex fails here under its own text, so a mistyped test input is not
    // mistaken for a result of the entry.
    EXPECT_FALSE(args.error || item.error) << item_source;
    output = pinfut(tokens, args.range, item.range);
  }
  EntryRun(const EntryRun&) = delete;
  EntryRun& operator=(const EntryRun&) = delete;

  // The tokens at the top level of `range`.
  std::vector<TokenId> top_level(TokenRange range) const {
    std::vector<TokenId> out;
    // TokenLevel steps over a group as one token, so what a group holds is reached through
    // tokens.content instead.
    for (TokenId id : TokenLevel(tokens, range)) out.push_back(id);
    return out;
  }

  // The ranges in `args`, `item` and `output`, and the ids from top_level, all refer to this
  // buffer and mean nothing without it.
  TokenBuffer tokens;
  LexedPiece args;
  LexedPiece item;
  TokenRange output;
};

// The message of a `::core::compile_error! { "msg" }` output and the
// position of its path, or empty when the output is no compile error.
std::pair<std::string, Span> compile_error_of(const EntryRun& run) {
  std::vector<TokenId> out = run.top_level(run.output);
  const TokenBuffer& tokens = run.tokens;
  // The path counts as `:`, `:`, `core`, `:`, `:`, `compile_error`, then `!` and the brace group:
  // eight tokens, with the name at 5 and the group at 7. The size is tested first, so the indexing
  // stays in range.
  if (out.size() != 8 || !tokens.is_word(out[5], "compile_error") || !tokens[out[7]].is_group(Delimiter::Brace)) {
    return {"", Span()};
  }
  TokenRange content = tokens.content(out[7]);
  if (content.size() != 1 || !tokens.at(content.begin).is_literal()) return {"", Span()};
  std::string_view literal = tokens.text(TokenId{content.begin});
  // Drops the quote at each end, so a literal of 10 characters gives a message of 8. Escapes are
  // left as written. The span is that of the path's first colon.
  return {std::string(literal.substr(1, literal.size() - 2)), tokens[out[0]].span};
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
      {.args = "", .input = "impl !S {}", .message = "expected a trait impl", .at = "call_site"},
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
    EntryRun run(c.args, c.input);
    auto [message, span] = compile_error_of(run);
    if (*c.message == '\0') {
      EXPECT_EQ(message, "");
      EXPECT_EQ(to_string(run.tokens, run.output), c.expected);
    } else {
      EXPECT_EQ(message, c.message);
      EXPECT_EQ(position_of(span, {&run.args, &run.item}), c.at);
    }
  }
}

TEST(Entry, CompileErrorCarriesStartAndEndSpans) {
  // Parsing fails at the first token, `fn`, so the path, the `!`, the brace group and the literal
  // inside it are all expected to carry that one token's span.
  EntryRun run("", "fn f() {}");
  std::vector<TokenId> out = run.top_level(run.output);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(to_string(run.tokens, run.output),
            ":: core :: compile_error ! {\"expected one of: `unsafe`, `pub`, `trait`, `impl`\"}");
  Span first = run.tokens.at(run.item.range.begin).span;
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(run.tokens[out[i]].span, first) << i;
  EXPECT_EQ(run.tokens[out[7]].span, first);
  EXPECT_EQ(run.tokens.at(run.tokens.content(out[7]).begin).span, first);
}

TEST(Entry, UnchangedTokensKeepTheirSpans) {
  // The method is not async, so nothing is rewritten and output and input can be paired token by
  // token.
  EntryRun run("", "impl Tr for S { fn f(&self) -> u8 { 1 } }");
  // Stops the test on a length mismatch, because the loop uses one index for both ranges.
  ASSERT_EQ(run.output.size(), run.item.range.size());
  for (uint32_t k = 0; k < run.output.size(); ++k) {
    const Token& out = run.tokens.at(run.output.begin + k);
    const Token& in = run.tokens.at(run.item.range.begin + k);
    EXPECT_EQ(out.span, in.span) << k;
    EXPECT_EQ(out.origin, in.origin) << k;
  }
}

// Groups the parser never reads (a macro's body) nest without bound; of the
// groups it reads, the first place nested past its limit is named, also
// when a deeper one follows.
TEST(Entry, NestingPastTheParsersLimitIsReportedAtTheFirstPlace) {
  auto nested = [](char open, char close, size_t depth) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // Three times the parser's limit, yet accepted, because the parentheses are inside a macro's
  // body.
  const std::string unread = "m! { " + nested('(', ')', 3 * kMaxParseDepth) + " };";
  // One level past the limit is already too deep by itself, before the enclosing braces of the
  // trait and the method are counted.
  const std::string deep = nested('(', ')', kMaxParseDepth + 1) + ";";
  const std::string deeper = nested('[', ']', kMaxParseDepth + 5) + ";";
  const std::string prefix = "trait T { fn f() { ";
  struct Case {
    const char* name;
    std::string first, second;
    // Which of the two holds the error, 0 for none.
    int at;
  };
  const Case cases[] = {
      {"unread groups", unread, unread, 0},
      {"unread, then too deep", unread, deep, 2},
      {"too deep, then deeper", deep, deeper, 1},
  };
  // The first part starts right after the prefix and the second one space after the first; the
  // offsets below depend on this layout.
  for (const Case& c : cases) {
    std::string source = prefix + c.first + " " + c.second + " } }";
    EntryRun run("", source.c_str());
    auto [message, span] = compile_error_of(run);
    if (c.at == 0) {
      EXPECT_EQ(message, "") << c.name;
      // An accepted source has no error position to check.
      continue;
    }
    EXPECT_EQ(message, "nesting is too deep") << c.name;
    // The index taken from the span below is meaningful for an input token only, so any other
    // location ends the test here.
    ASSERT_EQ(span.location(), Span::Location::Input) << c.name;
    // Span numbers run on from the arguments, so their count is subtracted to index the item's own
    // ranges. It is zero here, as the arguments are empty.
    size_t offset = run.item.ranges.at(span.first() - run.args.ranges.size()).begin.offset;
    // Among the opening delimiters of that part.
    const std::string& part = c.at == 1 ? c.first : c.second;
    size_t begin = c.at == 1 ? prefix.size() : prefix.size() + c.first.size() + 1;
    EXPECT_GE(offset, begin) << c.name;
    // A part is d opening delimiters, d closing ones and a `;`, so its size is 2d + 1 and half of
    // that, rounded down, is d. The error must fall on one of the first d characters.
    EXPECT_LT(offset, begin + part.size() / 2) << c.name;
  }
}

TEST(Args, ReadsTheSendFlag) {
  struct Case {
    const char* input;
    bool no_send;
  };
  const Case cases[] = {{"", false}, {"?Send", true}};
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.input);
    Tree tree(lexed.tokens);
    ParseStream input(tree, lexed.range, Span::call_site());
    Args args;
    // Starts from the opposite of the expected value, so the parser has to write the flag in both
    // cases: for empty arguments it must turn true into false.
    args.no_send = !c.no_send;
    ASSERT_TRUE(parse_all(input, [&](ParseStream& s) { return Args::parse(s, args); })) << c.input;
    EXPECT_EQ(args.no_send, c.no_send) << c.input;
  }
  // `try_parse` alone has the finer message, which the whole-stream parse
  // never shows.
  LexedSource lexed = lex("?Sync");
  Tree tree(lexed.tokens);
  ParseStream input(tree, lexed.range, Span::call_site());
  Args partial;
  ASSERT_FALSE(Args::try_parse(input, partial));
  EXPECT_EQ(input.last_error().message, "expected `Send`");
  // A new stream begins again at the `?`, so this result does not depend on where try_parse left
  // the other one.
  ParseStream whole(tree, lexed.range, Span::call_site());
  ASSERT_FALSE(parse_all(whole, [&](ParseStream& s) { return Args::parse(s, partial); }));
  EXPECT_EQ(whole.last_error().message, Args::error().message);
}

// An impl method without a body (`async fn f(&self);`) is an ImplItemFn
// ending in `;`, and prints as it came.
TEST(BodilessImplFn, ReadsAndPrintsBodilessDeclarations) {
  struct Case {
    const char* input;
    // Read as a bodiless declaration: parsed whole, with no Block.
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
    Tree tree(lexed.tokens);
    ParseStream input(tree, lexed.range, Span::call_site());
    bool parsed = parse_all(input, parse_impl_item);
    // Anything but a complete parse into one element leaves the node invalid, which then counts as
    // not bodiless. The trailing `x` row ends this way.
    NodeId fn = parsed && input.result().size() == 1 ? input.result()[0].node() : NodeId{};
    // The missing Block rules out `{}` bodies, and the last child must be the `;` itself, so the
    // semicolon is shown to be kept in the tree.
    bool bodiless = tree.is(fn, NodeKind::ImplItemFn) && !ast::ImplItemFn(tree, fn).body() &&
                    tree.is_punct(tree.children(fn).back(), ';');
    // Fatal on a mismatch, so the checks below run on a node known to be a bodiless method.
    ASSERT_EQ(bodiless, c.ok);
    if (!bodiless) continue;
    EXPECT_EQ(tree.find(fn, Keyword::Default).valid(), c.has_default);
    TokenRange printed = print(tree, fn);
    // The printed tokens and the lexed ones lie in the same buffer as two ranges, and they are
    // compared as tokens, so spacing plays no part.
    EXPECT_TRUE(same_tokens(lexed.tokens, printed, lexed.tokens, lexed.range)) << to_string(lexed.tokens, printed);
  }
}

}  // namespace
}  // namespace pinfut
