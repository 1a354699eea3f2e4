#include "bridge/call_site_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/lexer.h"

namespace pinfut::bridge {
namespace {

// Puts every token of `stream` at the call site, as generated tokens are.
void generated(TokenStream& stream) {
  for (TokenTree& t : stream) {
    t.span = Span::call_site();
    t.origin = kNoOrigin;
    generated(t.stream);
  }
}

TokenStream generated_tokens(std::string_view source) {
  LexedSource lexed = lex(source);
  EXPECT_FALSE(lexed.error.has_value()) << source;
  generated(lexed.tokens);
  return std::move(lexed.tokens);
}

struct FoundRun {
  size_t start;
  size_t length;
  std::string text;
};

// Every run `take` finds at the top level of `stream`, scanning as the
// encoder does.
std::vector<FoundRun> runs_of(const TokenStream& stream) {
  CallSiteRuns runs(stream);
  std::vector<FoundRun> found;
  std::string text;
  for (size_t i = 0; i < stream.size();) {
    CallSiteRuns::Run run = runs.take(stream, i, text);
    if (run.length == 0) {
      i += std::max<size_t>(run.skip, 1);
      continue;
    }
    found.push_back({i, run.length, text});
    i += run.length;
  }
  return found;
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
      {"too short", "a b c", {}},
      {"a front-matter-like start", "- a b c d", {"a b c d"}},
      {"a shebang-like start", "y #!x a b c", {"! x a b c"}, true},
  };
  for (const Case& c : cases) {
    TokenStream stream = generated_tokens(c.source);
    if (c.drop_first) stream.erase(stream.begin());
    std::vector<std::string> texts;
    for (const FoundRun& run : runs_of(stream)) texts.push_back(run.text);
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

TEST(CallSiteText, InputTokensAndOtherSpansAreNeverText) {
  TokenStream stream = generated_tokens("let a = b + c; let d = e;");
  stream[3].origin = 3;                             // `b`, an input token
  stream[7].span = Span::mixed_site();              // the second `let`
  std::vector<std::string> texts;
  for (const FoundRun& run : runs_of(stream)) texts.push_back(run.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"d = e ;"}));
}

TEST(CallSiteText, AJointCharacterIsNeverWrittenLast) {
  // `+` joint before a token that is not text: the run stops before it.
  TokenStream stream = generated_tokens("a b c d +=");
  stream.back().span = Span::mixed_site();
  ASSERT_TRUE(stream[4].is_punct('+') && stream[4].spacing == Spacing::Joint);
  std::vector<FoundRun> runs = runs_of(stream);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "a b c d");

  // A joint `/` would start a comment before `/` or `*`.
  stream = generated_tokens("a b c d /= e f g");
  runs = runs_of(stream);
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
    TokenStream stream = generated_tokens(source.str());
    CallSiteRuns runs(stream);
    // Every level, so that runs inside groups that are not whole are seen.
    std::vector<const TokenStream*> levels{&stream};
    while (!levels.empty()) {
      const TokenStream* level = levels.back();
      levels.pop_back();
      for (const TokenTree& t : *level) {
        if (t.is_group()) levels.push_back(&t.stream);
      }
      std::string text;
      // Every start, not only those the encoder tries: a run's tail is a run.
      for (size_t i = 0; i < level->size(); ++i) {
        size_t n = runs.take(*level, i, text).length;
        if (n == 0) continue;
        LexedSource back = lex(text);
        ASSERT_FALSE(back.error.has_value()) << text;
        TokenStream expected(level->begin() + static_cast<std::ptrdiff_t>(i),
                             level->begin() + static_cast<std::ptrdiff_t>(i + n));
        EXPECT_TRUE(same_tokens(back.tokens, expected)) << entry.path() << ": " << text;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0u);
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
