#include "support/cargo_metadata.h"

#include <algorithm>
#include <utility>

#include "support/edition.h"
#include "support/json.h"

namespace pinfut::tools {
namespace {

std::variant<CargoTarget, std::string> read_target(const json::Value& value, const CargoPackage& package) {
  CargoTarget target;
  target.name = value.get_string("name");
  target.src_path = std::string(value.get_string("src_path"));
  target.edition = value.get_string("edition");
  // Relies on the caller having settled the package's edition, default included, before any target
  // is read.
  if (target.edition.empty()) target.edition = package.edition;
  if (target.src_path.empty()) return "a target of package `" + package.name + "` has no src_path";
  // Kinds are optional: a missing or non-array `kind` leaves the list empty, and entries that are
  // not strings are skipped.
  if (const json::Value* kinds = value.get("kind"); kinds != nullptr && kinds->array() != nullptr) {
    for (const json::Value& kind : *kinds->array()) {
      if (const std::string* text = kind.string()) target.kinds.push_back(*text);
    }
  }
  return target;
}

}  // namespace

std::variant<std::vector<CargoPackage>, std::string> read_cargo_packages(std::string_view text) {
  std::variant<json::Value, json::ParseError> parsed = json::parse(text);
  if (const json::ParseError* error = std::get_if<json::ParseError>(&parsed)) {
    return "cargo metadata printed no valid JSON (at byte " + std::to_string(error->offset) +
           ": " + error->message + ")";
  }
  const json::Value& root = std::get<json::Value>(parsed);
  const json::Value* packages = root.get("packages");
  if (packages == nullptr || packages->array() == nullptr) return std::string("cargo metadata listed no packages");
  std::vector<CargoPackage> out;
  for (const json::Value& value : *packages->array()) {
    CargoPackage package;
    package.name = value.get_string("name");
    std::filesystem::path manifest = std::string(value.get_string("manifest_path"));
    if (package.name.empty() || manifest.empty()) return std::string("a package has no name or manifest_path");
    package.manifest_dir = manifest.parent_path();
    package.edition = value.get_string("edition");
    if (package.edition.empty()) package.edition = kManifestDefaultEdition;
    const json::Value* targets = value.get("targets");
    if (targets == nullptr || targets->array() == nullptr) return "package `" + package.name + "` has no targets";
    for (const json::Value& target : *targets->array()) {
      std::variant<CargoTarget, std::string> read = read_target(target, package);
      if (std::string* why = std::get_if<std::string>(&read)) return std::move(*why);
      package.targets.push_back(std::move(std::get<CargoTarget>(read)));
    }
    out.push_back(std::move(package));
  }
  return out;
}

// The returned pointer points into `packages`, so the caller must keep that vector alive and
// unchanged while using it. An empty `name` means none was given; a name that matches nothing is
// an error and never falls back to the directory.
std::variant<const CargoPackage*, std::string> select_package(const std::vector<CargoPackage>& packages,
                                                              std::string_view name,
                                                              const std::filesystem::path& cwd) {
  std::string names;
  for (const CargoPackage& package : packages) names += (names.empty() ? "" : ", ") + package.name;
  if (!name.empty()) {
    for (const CargoPackage& package : packages) {
      if (package.name == name) return &package;
    }
    return "no package `" + std::string(name) + "` here (there is: " + names + ")";
  }
  const CargoPackage* best = nullptr;
  size_t best_depth = 0;
  for (const CargoPackage& package : packages) {
    // Compares whole path elements: from `/w/app`, `/w/application` is `../application` and so
    // outside, where a string prefix test would accept it. The directory itself gives `.`, which
    // counts as inside.
    std::filesystem::path relative = cwd.lexically_relative(package.manifest_dir);
    bool inside = !relative.empty() && *relative.begin() != "..";
    // Depth is the number of path elements, so for a `cwd` in `/w/app/macros` that package (4)
    // beats `/w/app` (3).
    size_t depth = static_cast<size_t>(std::distance(package.manifest_dir.begin(), package.manifest_dir.end()));
    if (inside && (best == nullptr || depth > best_depth)) {
      best = &package;
      best_depth = depth;
    }
  }
  if (best != nullptr) return best;
  // A lone package is taken even when `cwd` lies outside its directory.
  if (packages.size() == 1) return &packages.front();
  if (packages.empty()) return std::string("cargo metadata listed no packages");
  return "several packages here; choose one with --package (" + names + ")";
}

}  // namespace pinfut::tools
