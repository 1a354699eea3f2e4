// The edition a source file is written in, read from its package's manifest
// (`Cargo.toml`) without running cargo: for tools that walk trees holding
// many packages (a registry of crates, a compiler's sources), where a
// `cargo metadata` for each would cost more than the work itself.
#ifndef PINFUT_TOOLS_SUPPORT_CRATE_EDITION_H_
#define PINFUT_TOOLS_SUPPORT_CRATE_EDITION_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pinfut::tools {

// What a manifest says about editions.
struct ManifestEditions {
  // It has a `[package]` table; a `[workspace]` table.
  bool has_package = false;
  bool has_workspace = false;
  // The package's `edition`; empty when it names none.
  std::string package_edition;
  // `edition.workspace = true`: the package takes its workspace's.
  bool package_edition_from_workspace = false;
  // The `edition` of `[workspace.package]`, which members may take; empty
  // when it names none.
  std::string workspace_edition;
};

// Reads a manifest's text. Only what the editions need is understood:
// tables, dotted and quoted keys, the four kinds of string, inline tables,
// arrays and comments; everything else is stepped over. On malformed text it
// gives what it read before the fault, and it never reads past the end.
ManifestEditions read_manifest_editions(std::string_view toml);

// Source files to their packages' editions: a file belongs to the nearest
// `Cargo.toml` in its directory or above it that has a `[package]` table, as
// cargo lays out a package (a workspace's own manifest, without one, holds
// no files). Each directory is looked up and each manifest read once.
class CrateEditions {
 public:
  // The edition of the package that `file` belongs to, as its manifest
  // names it: its own `edition`, its workspace's when it takes that one
  // (the workspace being the nearest manifest at or above it with a
  // `[workspace]` table), otherwise `kManifestDefaultEdition`. None when no
  // manifest is above `file` or the nearest cannot be read.
  std::optional<std::string> edition_of(const std::filesystem::path& file);

 private:
  // The nearest package manifest in `directory` or above it (or the
  // nearest manifest that cannot be read); empty for none.
  std::filesystem::path nearest_manifest(const std::filesystem::path& directory);
  // The manifest at `path`, read once; null when it cannot be read.
  const ManifestEditions* manifest(const std::filesystem::path& path);
  // The edition that the workspace of the package at `manifest_path` gives.
  std::string workspace_edition(const std::filesystem::path& manifest_path);

  std::map<std::filesystem::path, std::filesystem::path> nearest_;
  std::map<std::filesystem::path, std::optional<ManifestEditions>> manifests_;
};

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_CRATE_EDITION_H_
