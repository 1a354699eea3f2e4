/*
 * Checks the metadata reader and the package selection against small JSON documents held in
 * memory. One workspace with a package nested in another's directory serves both the reading and
 * the selection tests, so a change to it affects the expectations of both. The paths in it need
 * not exist.
 */
#include "support/cargo_metadata.h"

#include <gtest/gtest.h>

#include <string>

namespace pinfut::tools {
namespace {

// The shape of `cargo metadata --format-version 1 --no-deps`, cut down to the
// members that are read.
constexpr const char* kWorkspace = R"({
  "packages": [
    {"name": "app", "manifest_path": "/w/app/Cargo.toml", "edition": "2021", "id": "app 0.1.0",
     "targets": [
       {"name": "app", "kind": ["lib"], "src_path": "/w/app/src/lib.rs", "edition": "2021"},
       {"name": "demo", "kind": ["example"], "src_path": "/w/app/examples/demo.rs", "edition": "2024"}]},
    {"name": "app-macros", "manifest_path": "/w/app/macros/Cargo.toml",
     "targets": [{"name": "app_macros", "kind": ["proc-macro"], "src_path": "/w/app/macros/lib.rs"}]}
  ],
  "workspace_members": ["app 0.1.0"],
  "version": 1
})";

TEST(CargoMetadata, ReadsPackagesAndTargets) {
  auto read = read_cargo_packages(kWorkspace);
  // The streamed `std::get` is evaluated only when the assertion fails, which is when the variant
  // does hold the message.
  ASSERT_TRUE(std::holds_alternative<std::vector<CargoPackage>>(read)) << std::get<std::string>(read);
  const auto& packages = std::get<std::vector<CargoPackage>>(read);
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0].manifest_dir, "/w/app");
  ASSERT_EQ(packages[0].targets.size(), 2u);
  EXPECT_EQ(packages[0].targets[1].src_path, "/w/app/examples/demo.rs");
  EXPECT_EQ(packages[0].targets[1].edition, "2024");
  EXPECT_EQ(packages[0].targets[1].kinds, std::vector<std::string>{"example"});
  // Without an edition cargo means 2015, and a target inherits its package's.
  EXPECT_EQ(packages[1].edition, "2015");
  EXPECT_EQ(packages[1].targets[0].edition, "2015");
}

TEST(CargoMetadata, RefusesIncompleteDocuments) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each document after the first gets one step further than the one before, by adding the member
  // whose absence was reported, so every case reaches a different check.
  const Case cases[] = {
      {.json = "not json", .message = "cargo metadata printed no valid JSON (at byte 0: unexpected character)"},
      {.json = "{}", .message = "cargo metadata listed no packages"},
      {.json = R"({"packages": [{"name": "a"}]})", .message = "a package has no name or manifest_path"},
      {.json = R"({"packages": [{"name": "a", "manifest_path": "/a/Cargo.toml"}]})",
       .message = "package `a` has no targets"},
      {.json = R"({"packages": [{"name": "a", "manifest_path": "/a/Cargo.toml", "targets": [{"name": "a"}]}]})",
       .message = "a target of package `a` has no src_path"},
  };
  for (const Case& c : cases) {
    auto read = read_cargo_packages(c.json);
    // The assertion guards the `std::get` below, which would throw if the document had been
    // accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.json;
    EXPECT_EQ(std::get<std::string>(read), c.message) << c.json;
  }
}

TEST(CargoMetadata, SelectsThePackage) {
  // Kept in a named vector because the selected pointers refer to its elements.
  const auto packages = std::get<std::vector<CargoPackage>>(read_cargo_packages(kWorkspace));
  struct Case {
    const char* name;
    const char* cwd;
    const char* expected;  // a package name, or the start of the message
  };
  // `/w/app/macros` lies inside both packages, so it shows that the deeper one wins.
  // `/w/application` only shares leading characters with `/w/app`, so it belongs to neither and
  // the choice stays open.
  const Case cases[] = {
      {.name = "app-macros", .cwd = "/elsewhere", .expected = "app-macros"},
      {.name = "", .cwd = "/w/app/src", .expected = "app"},
      {.name = "", .cwd = "/w/app/macros", .expected = "app-macros"},
      {.name = "", .cwd = "/w/application", .expected = "several packages here; choose one with --package (app, app-macros)"},
      {.name = "nope", .cwd = "/w/app", .expected = "no package `nope` here (there is: app, app-macros)"},
  };
  for (const Case& c : cases) {
    auto selected = select_package(packages, c.name, c.cwd);
    std::string got = std::holds_alternative<std::string>(selected)
                          ? std::get<std::string>(selected)
                          : std::get<const CargoPackage*>(selected)->name;
    // The comparison is for equality, so a case that expects a message spells it out in full, list
    // of names included.
    EXPECT_EQ(got, c.expected) << c.name << " in " << c.cwd;
  }
  // With a single package the directory no longer matters: the same kind of outside path that was
  // ambiguous above now selects it.
  std::vector<CargoPackage> one = {packages[0]};
  EXPECT_EQ(std::get<const CargoPackage*>(select_package(one, "", "/elsewhere"))->name, "app");
}

}  // namespace
}  // namespace pinfut::tools
