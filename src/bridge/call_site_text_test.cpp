#include "bridge/call_site_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"

namespace pinfut::bridge {
namespace {

// Tokens lexed from source and then put at the call site, as generated
// tokens are.
struct Generated {
  explicit Generated(std::string_view source) : lexed(lex(source)) {
    EXPECT_FALSE(lexed.error.has_value()) << source;
    for (uint32_t i = lexed.range.begin; i < lexed.range.end; ++i) lexed.tokens.set_span(TokenId{i}, Span::call_site());
  }
  TokenBuffer& tokens() { return lexed.tokens; }
  TokenRange range() const { return lexed.range; }
  // The position of the `n`-th token at the top level.
  uint32_t at(size_t n) const {
    uint32_t i = lexed.range.begin;
    for (; n > 0; --n) i = lexed.tokens.at(i).end;
    return i;
  }

  LexedSource lexed;
};

// The same token made an input token of index `origin`: the lexer makes
// none, so the token is rebuilt as the bridge decodes one.
TokenRange with_origin(TokenBuffer& tokens, TokenRange range, uint32_t position, uint32_t origin) {
  auto begin = static_cast<uint32_t>(tokens.size());
  for (uint32_t i = range.begin; i < range.end; ++i) {
    const Token t = tokens.at(i);
    uint32_t o = i == position ? origin : t.origin;
    switch (t.kind) {
      case TokenKind::Ident:
        tokens.add_ident(std::string(tokens.text(t)), t.span, t.raw, o);
        break;
      case TokenKind::Punct:
        tokens.add_punct(t.punct, t.spacing, t.span, o);
        break;
      case TokenKind::Literal:
        tokens.add_literal(std::string(tokens.text(t)), t.span, o);
        break;
      case TokenKind::Group:
        ADD_FAILURE() << "only lexed leaves here";
        break;
    }
  }
  return {begin, static_cast<uint32_t>(tokens.size())};
}

struct FoundRun {
  uint32_t start;
  uint32_t end;
  std::string text;
};

// Every run `take` finds at the top level of `range`, scanning as the
// encoder does.
std::vector<FoundRun> runs_of(const TokenBuffer& tokens, TokenRange range, std::span<const PrintedRun> fixed = {}) {
  CallSiteRuns runs(tokens, range, fixed);
  std::vector<FoundRun> found;
  std::string text;
  for (uint32_t i = range.begin; i < range.end;) {
    CallSiteRuns::Run run = runs.take(i, range.end);
    if (run.end == i) {
      i = std::max(run.skip_to, tokens.at(i).end);
      continue;
    }
    found.push_back({i, run.end, std::string(runs.text(i, run.end, text))});
    i = run.end;
  }
  return found;
}

std::vector<std::string> texts_of(const TokenBuffer& tokens, TokenRange range) {
  std::vector<std::string> texts;
  for (const FoundRun& run : runs_of(tokens, range)) texts.push_back(run.text);
  return texts;
}

TEST(CallSiteText, RunsEndWhereTextCannotExpressTheTokens) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> texts;
    // Lets a case start with `#!`, which the lexer would skip as a shebang.
    bool drop_first = false;
  };
  const Case cases[] = {
      {"all expressible", "#[allow(a, b::c)] fn f()", {"# [allow (a , b :: c)] fn f ()"}},
      {"operators keep their spacing", "a -> b => c >> d > > e", {"a -> b => c >> d > > e"}},
      {"lifetimes", "x<'a, 'pinfut>", {"x < 'a , 'pinfut >"}},
      {"a literal splits the run", "let a: u8 = 1; let b = c;", {"let a : u8 =", "; let b = c ;"}},
      {"a raw identifier splits the run", "let r#type = a + b;", {"= a + b ;"}},
      {"a group holding a literal is entered, not written", "f(a, b, 1) g h i j", {"g h i j"}},
      {"nested groups are written whole", "([a] 1) {(x [y]) y} z", {"{(x [y]) y} z"}},
      {"too short", "a b c", {}},
      {"a front-matter-like start", "- a b c d", {"a b c d"}},
      {"a shebang-like start", "y #!x a b c", {"! x a b c"}, true},
  };
  for (const Case& c : cases) {
    Generated stream(c.source);
    TokenRange range = stream.range();
    if (c.drop_first) range.begin = stream.at(1);
    EXPECT_EQ(texts_of(stream.tokens(), range), c.texts) << c.name;
  }
}

TEST(CallSiteText, InputTokensAndOtherSpansAreNeverText) {
  Generated stream("let a = b + c; let d = e;");
  stream.tokens().set_span(TokenId{stream.at(7)}, Span::mixed_site());  // the second `let`
  TokenRange range = with_origin(stream.tokens(), stream.range(), stream.at(3), 3);  // `b`, an input token
  EXPECT_EQ(texts_of(stream.tokens(), range), (std::vector<std::string>{"d = e ;"}));
}

TEST(CallSiteText, AJointCharacterIsNeverWrittenLast) {
  // `+` joint before a token that is not text: the run stops before it.
  Generated stream("a b c d +=");
  stream.tokens().set_span(TokenId{stream.at(5)}, Span::mixed_site());
  const Token& plus = stream.tokens().at(stream.at(4));
  ASSERT_TRUE(plus.is_punct('+') && plus.spacing == Spacing::Joint);
  std::vector<FoundRun> runs = runs_of(stream.tokens(), stream.range());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "a b c d");

  // A joint `/` would start a comment before `/` or `*`.
  Generated slash("a b c d /= e f g");
  runs = runs_of(slash.tokens(), slash.range());
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "a b c d");
  EXPECT_EQ(runs[1].text, "= e f g");
}

// Whatever tokens it is given, a run's text lexes back to the same tokens,
// spacing included. The corpus is the hand-written expansions, which hold
// every kind of token the engine generates and many it does not.
TEST(CallSiteText, TextLexesBackToTheSameTokens) {
  std::filesystem::path golden = std::filesystem::path(PINFUT_SOURCE_DIR) / "tests" / "golden";
  size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(golden)) {
    std::ifstream in(entry.path());
    std::stringstream source;
    source << in.rdbuf();
    Generated stream(source.str());
    const TokenBuffer& tokens = stream.tokens();
    CallSiteRuns runs(tokens, stream.range(), {});
    // Every level, so that runs inside groups that are not whole are seen.
    std::vector<TokenRange> levels{stream.range()};
    for (uint32_t i = stream.range().begin; i < stream.range().end; ++i) {
      if (tokens.at(i).is_group()) levels.push_back(tokens.content(TokenId{i}));
    }
    for (TokenRange level : levels) {
      std::string text;
      // Every start, not only those the encoder tries: a run's tail is a run.
      for (TokenId i : TokenLevel(tokens, level)) {
        uint32_t end = runs.take(i.index, level.end).end;
        if (end == i.index) continue;
        std::string_view written = runs.text(i.index, end, text);
        LexedSource back = lex(written);
        ASSERT_FALSE(back.error.has_value()) << written;
        EXPECT_TRUE(same_tokens(back.tokens, back.range, tokens, {i.index, end})) << entry.path() << ": " << written;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0u);
}

// A fixed run the token builder wrote is taken whole, with the text it
// came with, wherever it stands in a run; whether the run is worth a text is
// decided as for its tokens; a run starting inside one reads its tokens.
TEST(CallSiteText, AFixedRunIsTakenWholeWithItsText) {
  Generated stream("a b c d e f g");
  // Not the tokens' own text, to show which one is written.
  const PrintedRun fixed[] = {{{stream.at(2), stream.at(5)}, "C D E"}};
  std::vector<FoundRun> runs = runs_of(stream.tokens(), stream.range(), fixed);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "a b C D E f g");
  EXPECT_TRUE(runs_of(stream.tokens(), {stream.at(2), stream.at(5)}, fixed).empty());
  runs = runs_of(stream.tokens(), {stream.at(3), stream.range().end}, fixed);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "d e f g");
}

TEST(CallSiteText, ATextSeenBeforeKeepsItsNumber) {
  FragmentTable table;
  std::vector<std::string> texts;
  for (int i = 0; i < 300; ++i) texts.push_back("text " + std::to_string(i));
  for (uint32_t i = 0; i < texts.size(); ++i) {
    FragmentTable::Entry entry = table.intern(texts[i]);
    EXPECT_TRUE(entry.added);
    EXPECT_EQ(entry.id, i);
  }
  // Numbers survive the table's growth.
  for (uint32_t i = 0; i < texts.size(); ++i) {
    FragmentTable::Entry entry = table.intern(texts[i]);
    EXPECT_FALSE(entry.added);
    EXPECT_EQ(entry.id, i);
  }
}

}  // namespace
}  // namespace pinfut::bridge
