#include "support/module_files.h"

#include <gtest/gtest.h>

#include <string>

namespace pinfut::tools {
namespace {

// `a/b::name@path L:C`, one per declaration, joined by spaces.
std::string describe(const std::vector<ModuleDeclaration>& declarations) {
  std::string out;
  for (const ModuleDeclaration& d : declarations) {
    if (!out.empty()) out += " ";
    // Each enclosing module is followed by a slash, so `leaf` inside `outer` and `inner` reads
    // `outer/inner/leaf`.
    for (const std::string& component : d.inline_path) out += component + "/";
    out += d.name;
    if (d.path) out += "@" + *d.path;
    out += " " + std::to_string(d.position.line) + ":" + std::to_string(d.position.column);
  }
  return out;
}

// Positions are those of the `mod` keyword, with lines and columns counted from 1: in `pub(crate)
// mod r#try;` eleven characters come before it, hence column 12.
TEST(ModuleFiles, FindsDeclarationsWithoutBodies) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // Besides real declarations, the rows hold look-alikes: a module with a body inside a function,
  // `mod` without a name, and identifiers that merely begin with `mod`. The `const` row checks
  // that the braces in its value do not end the item early and hide `mod b;`.
  const Case cases[] = {
      {.source = "mod a;\npub mod b;\npub(crate) mod r#try;", .expected = "a 1:1 b 2:5 try 3:12"},
      {.source = "#![allow(x)] mod a; fn f() { mod not_a_file {} }", .expected = "a 1:14"},
      {.source = "#[cfg(unix)] #[path = \"sys/unix.rs\"] mod sys;", .expected = "sys@sys/unix.rs 1:38"},
      {.source = "mod outer { pub mod inner { mod leaf; } mod twig; }", .expected = "outer/inner/leaf 1:29 outer/twig 1:41"},
      {.source = "#[path = \"elsewhere\"] mod outer { mod leaf; }", .expected = "elsewhere/leaf 1:35"},
      {.source = "/// Docs.\nmod a; const X: S = S { a: 1 }; mod b;", .expected = "a 2:1 b 2:33"},
      {.source = "#[path = r\"raw.rs\"] mod raw;", .expected = "raw@raw.rs 1:21"},
      {.source = "mod;", .expected = ""},
      {.source = "use a::mod_like; struct mod_b;", .expected = ""},
  };
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.source);
    ASSERT_FALSE(lexed.error.has_value()) << c.source;
    EXPECT_EQ(describe(module_declarations(lexed.tokens, lexed.range, lexed.ranges)), c.expected) << c.source;
  }
}

TEST(ModuleFiles, LooksWhereTheCompilerLooks) {
  struct Case {
    SourceFile file;
    std::vector<std::string> inline_path = {};
    std::optional<std::string> path = std::nullopt;
    const char* expected = "";
  };
  const Case cases[] = {
      {.file = {"src/lib.rs", true}, .expected = "src/m.rs src/m/mod.rs+"},
      {.file = {"src/a/mod.rs", true}, .expected = "src/a/m.rs src/a/m/mod.rs+"},
      {.file = {"src/a.rs", false}, .expected = "src/a/m.rs src/a/m/mod.rs+"},
      {.file = {"src/a.rs", false}, .inline_path = {"x", "y"}, .expected = "src/a/x/y/m.rs src/a/x/y/m/mod.rs+"},
      {.file = {"src/lib.rs", true}, .inline_path = {"x"}, .expected = "src/x/m.rs src/x/m/mod.rs+"},
      {.file = {"src/a.rs", false}, .path = "other.rs", .expected = "src/other.rs+"},
      {.file = {"src/a.rs", false}, .inline_path = {"x"}, .path = "other.rs", .expected = "src/a/x/other.rs+"},
      {.file = {"src/lib.rs", true}, .inline_path = {"x"}, .path = "other.rs", .expected = "src/x/other.rs+"},
  };
  for (const Case& c : cases) {
    ModuleDeclaration declaration{c.inline_path, "m", c.path, {}};
    std::string got;
    for (const SourceFile& candidate : module_candidates(c.file, declaration)) {
      // Written with `/` whatever the host's separator.
      got += (got.empty() ? "" : " ") + candidate.path.generic_string() + (candidate.owns_directory ? "+" : "");
    }
    EXPECT_EQ(got, c.expected) << c.file.path;
  }
}

}  // namespace
}  // namespace pinfut::tools
