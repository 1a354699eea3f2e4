#include "support/crate_edition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace pinfut::tools {
namespace {

namespace fs = std::filesystem;

TEST(ManifestEditions, ReadsTheEditionsOfPackageAndWorkspace) {
  struct Case {
    const char* toml;
    const char* package = "";
    bool from_workspace = false;
    const char* workspace = "";
  };
  const Case cases[] = {
      {.toml = "[package]\nname = \"a\"\nedition = \"2018\"\n", .package = "2018"},
      {.toml = "[package]\nname = \"a\"\n"},
      {.toml = "package.edition = '2021'\n", .package = "2021"},
      {.toml = "package = { name = \"a\", edition = \"2018\" }\n", .package = "2018"},
      {.toml = "[ package ]\r\n\"edition\" = \"2018\"  # why\r\n", .package = "2018"},
      {.toml = "[package]\nedition.workspace = true\n", .from_workspace = true},
      {.toml = "[package]\nedition = { workspace = true }\n", .from_workspace = true},
      {.toml = "[workspace]\nmembers = [\"a\"]\n[workspace.package]\nedition = \"2021\"\n", .workspace = "2021"},
      // Editions that are not the package's.
      {.toml = "[package]\n[lib]\nedition = \"2018\"\n[[bin]]\nedition = \"2018\"\n"},
      {.toml = "[package.metadata]\nedition = \"2018\"\n[dependencies]\nedition = \"1\"\n"},
      {.toml = "[package]\n# edition = \"2018\"\n"},
      // What looks like a table or a key inside a value is none.
      {.toml = "[package]\ndescription = \"\"\"\n[lib]\nedition = \"2024\"\n\"\"\"\nedition = \"2018\"\n",
       .package = "2018"},
      {.toml = "[package]\nauthors = [\n  \"a [b]\", # c\n  'd\"',\n]\nkeywords = ['''\n[x]''']\nedition = \"2018\"\n",
       .package = "2018"},
      {.toml = "[package]\nmetadata = { a = [1, { b = \"}\" }], c = 2 }\nedition = \"2018\"\n", .package = "2018"},
      // A line it cannot read is stepped over.
      {.toml = "[package]\nname = \"unclosed\nedition = \"2018\"\n", .package = "2018"},
      {.toml = "[package]\n= x\nname = { a = \nedition = \"2018\"\n", .package = "2018"},
  };
  for (const Case& c : cases) {
    ManifestEditions read = read_manifest_editions(c.toml);
    EXPECT_EQ(read.package_edition, c.package) << c.toml;
    EXPECT_EQ(read.package_edition_from_workspace, c.from_workspace) << c.toml;
    EXPECT_EQ(read.workspace_edition, c.workspace) << c.toml;
  }
}

TEST(ManifestEditions, EndsOnTextOfAnyShape) {
  const std::string deep = "[package]\na = " + std::string(100000, '[') + "\nedition = \"2018\"\n";
  EXPECT_EQ(read_manifest_editions(deep).package_edition, "2018");
  for (const char* toml :
       {"[", "[[", "a", "a =", "a = \"", "a = '''", "a = {", "a = [", "\"", "[\"a", "a.", "a = {b"}) {
    ManifestEditions read = read_manifest_editions(toml);
    EXPECT_EQ(read.package_edition, "") << toml;
  }
}

class CrateEditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / "pinfut-crate-editions";
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& text) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  fs::path root_;
};

TEST_F(CrateEditionsTest, FindsTheNearestPackage) {
  write("ws/Cargo.toml", "[workspace]\nmembers = [\"member\"]\n[workspace.package]\nedition = \"2021\"\n");
  write("ws/member/Cargo.toml", "[package]\nname = \"member\"\nedition.workspace = true\n");
  write("ws/old/Cargo.toml", "[package]\nname = \"old\"\n");
  write("a/Cargo.toml", "[package]\nname = \"a\"\nedition = \"2018\"\n");
  write("a/inner/Cargo.toml", "[package]\nname = \"inner\"\nedition = \"2024\"\n");
  write("both/Cargo.toml", "[package]\nedition.workspace = true\n[workspace.package]\nedition = \"2018\"\n");
  struct Case {
    const char* file;
    const char* edition;  // null: no package
  };
  const Case cases[] = {
      {.file = "ws/member/src/lib.rs", .edition = "2021"},
      {.file = "ws/old/src/deep/er.rs", .edition = "2015"},
      {.file = "a/tests/t.rs", .edition = "2018"},
      {.file = "a/inner/src/lib.rs", .edition = "2024"},
      {.file = "a/src/lib.rs", .edition = "2018"},
      {.file = "both/src/lib.rs", .edition = "2018"},
      // The workspace's own manifest holds no package.
      {.file = "ws/tool.rs", .edition = nullptr},
      {.file = "elsewhere.rs", .edition = nullptr},
  };
  CrateEditions editions;
  for (const Case& c : cases) {
    std::optional<std::string> got = editions.edition_of(root_ / c.file);
    if (c.edition == nullptr) {
      EXPECT_FALSE(got) << c.file << ": " << got.value_or("");
    } else {
      EXPECT_EQ(got.value_or("none"), c.edition) << c.file;
    }
  }
}

}  // namespace
}  // namespace pinfut::tools
