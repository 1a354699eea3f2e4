// What the expander needs of `cargo metadata --format-version 1 --no-deps`:
// the packages, their editions and their targets' root files.
#ifndef PINFUT_TOOLS_SUPPORT_CARGO_METADATA_H_
#define PINFUT_TOOLS_SUPPORT_CARGO_METADATA_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pinfut::tools {

struct CargoTarget {
  std::string name;
  // `lib`, `bin`, `example`, `test`, `bench`, `custom-build`, `proc-macro`, ...
  std::vector<std::string> kinds;
  std::filesystem::path src_path;
  std::string edition;
};

struct CargoPackage {
  std::string name;
  std::filesystem::path manifest_dir;
  std::string edition;
  std::vector<CargoTarget> targets;
};

// The packages of the document, in its order; a message when it is not
// JSON or lacks what a package must have (a name, a manifest path, targets
// with a root file).
std::variant<std::vector<CargoPackage>, std::string> read_cargo_packages(std::string_view json);

// The package to expand: the one named `name` when given; otherwise the one
// whose directory holds `cwd` most closely, else the only one. A message
// when there is none, or several and no way to choose.
std::variant<const CargoPackage*, std::string> select_package(const std::vector<CargoPackage>& packages,
                                                              std::string_view name,
                                                              const std::filesystem::path& cwd);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_CARGO_METADATA_H_
