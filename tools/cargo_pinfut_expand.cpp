// cargo-pinfut-expand: `cargo pinfut-expand`, the expansion of every
// `#[pinfut]` item of a package.
//
//   cargo pinfut-expand [--package P] [--manifest-path PATH] [--edition E] [--spans] [FILE]
//
// Asks `cargo metadata` for the package's targets and follows their `mod`
// declarations to the package's source files (FILE alone when given). Each
// file is read in its target's edition (FILE in the package's), or in E when
// given. Each expansion is printed under a `// FILE:LINE` header, formatted
// by `rustfmt` in that edition when it is on PATH; `--spans` lists the tokens
// with their spans instead, as `pinfut-expand --spans` does. Errors go to
// stderr as `FILE:LINE:COL: error: message`.
//
// Exit status: 0 on success, 1 when an expansion is a `compile_error!` or a
// file or cargo failed, 2 on a usage error.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "support/cargo_metadata.h"
#include "support/edition.h"
#include "support/expand_file.h"
#include "support/module_files.h"
#include "support/rust_printer.h"
#include "support/span_report.h"
#include "support/subprocess.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "usage: cargo pinfut-expand [--package P] [--manifest-path PATH] [--edition E] [--spans] [FILE]\n"
    "  Prints the expansion of every #[pinfut] item in the package's source\n"
    "  files (the targets' root files and the modules they declare), or in FILE.\n"
    "  -p, --package P        the package to expand (default: the one in the\n"
    "                         current directory)\n"
    "  --manifest-path PATH   the Cargo.toml to ask cargo about\n"
    "  --edition E            read and format every file as Rust edition E\n"
    "                         (2015, 2018, 2021 or 2024) instead of the edition\n"
    "                         cargo gives its target\n"
    "  --spans                list the expansions' tokens with their spans\n";

struct Options {
  std::string package;
  std::string manifest_path;
  // Empty: each target's own.
  std::string edition;
  bool spans = false;
  std::string file;
};

// Cargo runs `cargo-pinfut-expand pinfut-expand ARGS...`; run directly, the
// tool takes ARGS alone.
std::optional<Options> parse_options(std::vector<std::string_view> args) {
  if (!args.empty() && args.front() == "pinfut-expand") args.erase(args.begin());
  Options options;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto value = [&](std::string_view flag, std::string& into) {
      if (arg.substr(0, flag.size() + 1) == std::string(flag) + "=") {
        into = arg.substr(flag.size() + 1);
        return true;
      }
      if (arg != flag) return false;
      if (i + 1 == args.size()) {
        std::cerr << "cargo-pinfut-expand: " << flag << " needs a value\n";
        into = "\x01";
        return true;
      }
      into = args[++i];
      return true;
    };
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--spans") {
      options.spans = true;
    } else if (!options_done && (value("--package", options.package) || value("-p", options.package) ||
                                 value("--manifest-path", options.manifest_path) ||
                                 value("--edition", options.edition))) {
      if (options.package == "\x01" || options.manifest_path == "\x01" || options.edition == "\x01") {
        return std::nullopt;
      }
      if (!options.edition.empty() && !pinfut::tools::parse_edition(options.edition)) {
        std::cerr << "cargo-pinfut-expand: unknown edition " << options.edition << " (one of "
                  << pinfut::tools::kEditions << ")\n"
                  << kUsage;
        return std::nullopt;
      }
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "cargo-pinfut-expand: unknown option " << arg << "\n" << kUsage;
      return std::nullopt;
    } else if (!options.file.empty()) {
      std::cerr << "cargo-pinfut-expand: more than one FILE given\n" << kUsage;
      return std::nullopt;
    } else {
      options.file = arg;
    }
  }
  return options;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

// Paths as the user would type them from here.
std::string display(const fs::path& path, const fs::path& cwd) {
  if (path.is_relative()) return path.string();
  fs::path relative = path.lexically_proximate(cwd);
  return relative.empty() ? path.string() : relative.string();
}

class Expander {
 public:
  Expander(const Options& options, fs::path cwd) : options_(options), cwd_(std::move(cwd)) {}

  // Expands `root` and, unless `follow_modules` is false, every file its
  // module declarations lead to, depth first in declaration order, all in
  // `edition` (as cargo names it) unless the options name one.
  void expand_tree(const fs::path& root, const std::string& target_edition, bool follow_modules) {
    const std::string& edition = options_.edition.empty() ? target_edition : options_.edition;
    std::vector<pinfut::tools::SourceFile> pending = {{root, true}};
    while (!pending.empty()) {
      pinfut::tools::SourceFile file = std::move(pending.back());
      pending.pop_back();
      std::error_code ignored;
      fs::path key = fs::weakly_canonical(file.path, ignored);
      if (!seen_.insert(key.empty() ? file.path : key).second) continue;
      std::vector<pinfut::tools::SourceFile> children = expand_file(file, edition);
      if (!follow_modules) continue;
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
  }

  bool failed() const { return failed_; }
  size_t expansions() const { return expansions_; }

 private:
  // Prints the expansions of `file` and returns the files of the modules it
  // declares.
  std::vector<pinfut::tools::SourceFile> expand_file(const pinfut::tools::SourceFile& file,
                                                     const std::string& edition) {
    std::string name = display(file.path, cwd_);
    std::optional<std::string> source = read_file(file.path);
    if (!source) {
      error(name + ": cannot read: " + std::strerror(errno));
      return {};
    }
    pinfut::LexedSource lexed = pinfut::lex(*source, 0, lexing_edition(edition));
    if (lexed.error) {
      error(name + ":" + std::to_string(lexed.error->position.line) + ":" +
            std::to_string(lexed.error->position.column) + ": error: " + lexed.error->message);
      return {};
    }
    pinfut::tools::ExpandedFile expanded =
        pinfut::tools::expand_file(lexed.tokens, lexed.range, &pinfut::tools::attribute_entry);
    for (const pinfut::tools::Expansion& e : expanded.expansions) {
      for (const pinfut::tools::Diagnostic& d : pinfut::tools::compile_errors(lexed.tokens, e, lexed.ranges)) {
        error(name + ":" + std::to_string(d.position.line) + ":" + std::to_string(d.position.column) +
              ": error: " + d.message);
      }
    }
    expansions_ += expanded.expansions.size();
    if (options_.spans && !expanded.expansions.empty()) {
      std::cout << "// " << name << "\n" << pinfut::tools::list_spans(lexed.tokens, expanded.expansions, lexed.ranges);
    } else if (!options_.spans) {
      for (const pinfut::tools::Expansion& e : expanded.expansions) {
        uint32_t line = lexed.ranges[e.attribute.first()].begin.line;
        std::string header = name + ":" + std::to_string(line);
        std::cout << "// " << header << "\n"
                  << format(pinfut::tools::print_rust(lexed.tokens, e.output), edition, header) << "\n";
      }
    }
    std::vector<pinfut::tools::SourceFile> children;
    for (const pinfut::tools::ModuleDeclaration& declaration :
         pinfut::tools::module_declarations(lexed.tokens, lexed.range, lexed.ranges)) {
      std::vector<pinfut::tools::SourceFile> candidates = pinfut::tools::module_candidates(file, declaration);
      std::error_code ignored;
      auto found = std::find_if(candidates.begin(), candidates.end(),
                                [&](const pinfut::tools::SourceFile& c) { return fs::is_regular_file(c.path, ignored); });
      if (found != candidates.end()) {
        children.push_back(*found);
      } else {
        std::cerr << name << ":" << declaration.position.line << ":" << declaration.position.column
                  << ": warning: no file for module `" << declaration.name << "` (looked for "
                  << display(candidates.front().path, cwd_)
                  << (candidates.size() > 1 ? " and " + display(candidates.back().path, cwd_) : std::string())
                  << ")\n";
      }
    }
    return children;
  }

  pinfut::Edition lexing_edition(const std::string& edition) {
    std::string warning;
    pinfut::Edition lexed_as = editions_.lexing_edition(edition, warning);
    if (!warning.empty()) std::cerr << "cargo-pinfut-expand: warning: " << warning << "\n";
    return lexed_as;
  }

  // `text` through rustfmt, or as it is when rustfmt cannot be had.
  std::string format(const std::string& text, const std::string& edition, const std::string& where) {
    if (!rustfmt_) return text;
    auto run = pinfut::tools::run_process({"rustfmt", "--edition", edition}, text);
    if (const std::string* why = std::get_if<std::string>(&run)) {
      std::cerr << "cargo-pinfut-expand: warning: " << *why << "; the output is not formatted\n";
      rustfmt_ = false;
      return text;
    }
    const pinfut::tools::ProcessResult& result = std::get<pinfut::tools::ProcessResult>(run);
    if (result.exit_code != 0) {
      std::cerr << where << ": warning: rustfmt failed; printed unformatted\n";
      return text;
    }
    return result.output;
  }

  void error(const std::string& line) {
    std::cerr << line << "\n";
    failed_ = true;
  }

  const Options& options_;
  fs::path cwd_;
  std::set<fs::path> seen_;
  pinfut::tools::LexingEditions editions_;
  bool rustfmt_ = true;
  bool failed_ = false;
  size_t expansions_ = 0;
};

// The packages cargo knows here, or a message (cargo's own went to stderr).
std::variant<std::vector<pinfut::tools::CargoPackage>, std::string> cargo_packages(const Options& options) {
  const char* cargo = std::getenv("CARGO");
  std::vector<std::string> argv = {cargo != nullptr && *cargo != '\0' ? cargo : "cargo", "metadata",
                                   "--format-version", "1", "--no-deps"};
  if (!options.manifest_path.empty()) {
    argv.push_back("--manifest-path");
    argv.push_back(options.manifest_path);
  }
  auto run = pinfut::tools::run_process(argv, "");
  if (const std::string* why = std::get_if<std::string>(&run)) return *why;
  const pinfut::tools::ProcessResult& result = std::get<pinfut::tools::ProcessResult>(run);
  if (result.exit_code != 0) return std::string("cargo metadata failed");
  return pinfut::tools::read_cargo_packages(result.output);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
  }
  std::optional<Options> options = parse_options(args);
  if (!options) return 2;

  auto packages = cargo_packages(*options);
  if (const std::string* why = std::get_if<std::string>(&packages)) {
    std::cerr << "cargo-pinfut-expand: " << *why << "\n";
    return 1;
  }
  std::error_code ignored;
  fs::path cwd = fs::current_path(ignored);
  auto selected = pinfut::tools::select_package(std::get<0>(packages), options->package, cwd);
  if (const std::string* why = std::get_if<std::string>(&selected)) {
    std::cerr << "cargo-pinfut-expand: " << *why << "\n";
    return 1;
  }
  const pinfut::tools::CargoPackage& package = *std::get<const pinfut::tools::CargoPackage*>(selected);

  Expander expander(*options, cwd);
  if (!options->file.empty()) {
    expander.expand_tree(options->file, package.edition, false);
  } else {
    for (const pinfut::tools::CargoTarget& target : package.targets) {
      expander.expand_tree(target.src_path, target.edition, true);
    }
  }
  if (expander.expansions() == 0 && !expander.failed()) {
    std::cerr << "cargo-pinfut-expand: no #[pinfut] items in "
              << (options->file.empty() ? "package `" + package.name + "`" : options->file) << "\n";
  }
  std::cout.flush();
  if (!std::cout) return 1;
  return expander.failed() ? 1 : 0;
}
