// Golden expansions: every `tests/golden/NAME.rs` expands, through the same
// path as `pinfut-expand`, to the tokens of `NAME.expected.rs`. Spacing of
// punctuation is not compared here (the expected files are written for
// people); joint pairs the rewrite depends on are checked by unit tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lexer/lexer.h"
#include "lib.h"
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
void flatten(const TokenStream& tokens, std::string& out) {
  static constexpr const char* kOpen[] = {"(", "{", "[", "<none>"};
  static constexpr const char* kClose[] = {")", "}", "]", "</none>"};
  for (const TokenTree& t : tokens) {
    if (t.is_group()) {
      out += kOpen[static_cast<int>(t.delimiter)];
      out += '\n';
      flatten(t.stream, out);
      out += kClose[static_cast<int>(t.delimiter)];
    } else {
      out += to_string(t);
    }
    out += '\n';
  }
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
    tools::ExpandedFile expanded = tools::expand_file(input.tokens, pinfut);
    std::string actual_text, expected_text;
    flatten(expanded.tokens, actual_text);
    flatten(expected.tokens, expected_text);
    EXPECT_EQ(actual_text, expected_text);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace pinfut
