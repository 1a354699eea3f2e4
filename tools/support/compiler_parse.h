// Asking the compiler whether it would parse a file: `RUSTC
// -Zparse-crate-root-only --edition E FILE`, which lexes and parses that one
// file (no module files, no macro expansion) and builds nothing. The flag is
// unstable; RUSTC_BOOTSTRAP=1 lets a stable compiler take it too.
#ifndef PINFUT_TOOLS_SUPPORT_COMPILER_PARSE_H_
#define PINFUT_TOOLS_SUPPORT_COMPILER_PARSE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace pinfut::tools {

struct CompilerVerdict {
  bool parses = false;
  // When it does not: the compiler's first error, as `LINE:COL: message`.
  std::string first_error;
};

// What `rustc` (a program on PATH or a path to one) makes of `file` in
// `edition`; a message when it could not be asked (not installed, or it
// failed without an error about the file).
std::variant<CompilerVerdict, std::string> compiler_parses(const std::string& rustc,
                                                           const std::filesystem::path& file,
                                                           std::string_view edition);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_COMPILER_PARSE_H_
