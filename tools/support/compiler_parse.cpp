#include "support/compiler_parse.h"

#include <sstream>

#include "support/subprocess.h"

namespace pinfut::tools {

std::variant<CompilerVerdict, std::string> compiler_parses(const std::string& rustc,
                                                           const std::filesystem::path& file,
                                                           std::string_view edition) {
  const std::string path = file.string();
  ProcessOptions options{.environment = {"RUSTC_BOOTSTRAP=1"}, .capture_stderr = true};
  auto run = run_process({rustc, "-Zparse-crate-root-only", "--error-format=short", "--edition",
                          std::string(edition), path},
                         "", options);
  if (const std::string* why = std::get_if<std::string>(&run)) return *why;
  const ProcessResult& result = std::get<ProcessResult>(run);
  if (result.exit_code == 0) return CompilerVerdict{.kind = CompilerVerdict::Kind::Parses, .message = {}};
  // Short diagnostics are one line each: `FILE:LINE:COL: error: message`.
  std::istringstream lines(result.output);
  std::string first_line;
  for (std::string line; std::getline(lines, line);) {
    if (first_line.empty()) first_line = line;
    if (!line.starts_with(path + ":")) continue;
    std::string rest = line.substr(path.size() + 1);
    if (rest.find(": error") != std::string::npos) {
      return CompilerVerdict{.kind = CompilerVerdict::Kind::Refuses, .message = rest};
    }
  }
  return CompilerVerdict{.kind = CompilerVerdict::Kind::NoVerdict, .message = first_line};
}

}  // namespace pinfut::tools
