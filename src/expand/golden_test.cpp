// Golden expansions: every `tests/golden/NAME.rs` expands, through the same
// path as `pinfut-expand`, to the tokens of `NAME.expected.rs`. Spacing of
// punctuation is not compared here (the expected files are written for
// people); joint pairs the rewrite depends on are checked by unit tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "support/expand_file.h"

namespace pinfut {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Token texts with delimiters, spacing ignored, one per line.
std::string flatten(const TokenBuffer& tokens, TokenRange range) {
  static constexpr const char* kOpen[] = {"(", "{", "[", "<none>"};
  static constexpr const char* kClose[] = {")", "}", "]", "</none>"};
  std::string out;
  // The groups open around the token being written, innermost last.
  std::vector<uint32_t> open;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    const Token& t = tokens.at(i);
    if (t.is_group()) {
      out += kOpen[static_cast<int>(t.delimiter)];
      open.push_back(i);
    } else {
      out += to_string(tokens, TokenId{i});
    }
    out += '\n';
    while (!open.empty() && tokens.at(open.back()).end == i + 1) {
      out += kClose[static_cast<int>(tokens.at(open.back()).delimiter)];
      out += '\n';
      open.pop_back();
    }
  }
  return out;
}

TEST(Golden, ExpansionsMatchTheExpectedFiles) {
  const std::filesystem::path dir = std::filesystem::path(PINFUT_SOURCE_DIR) / "tests" / "golden";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".rs" || name.ends_with(".expected.rs")) continue;
    SCOPED_TRACE(name);
    LexedSource input = lex(read_file(entry.path()));
    std::filesystem::path expected_path = entry.path();
    expected_path.replace_extension(".expected.rs");
    LexedSource expected = lex(read_file(expected_path));
    ASSERT_FALSE(input.error.has_value());
    ASSERT_FALSE(expected.error.has_value());
    tools::ExpandedFile expanded = tools::expand_file(input.tokens, input.range, tools::attribute_entry);
    EXPECT_EQ(flatten(input.tokens, expanded.tokens), flatten(expected.tokens, expected.range));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace pinfut
