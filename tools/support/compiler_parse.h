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
  enum class Kind { Parses, Refuses, NoVerdict } kind = Kind::NoVerdict;
  // Refuses: the compiler's first error, as `LINE:COL: error: message`.
  // NoVerdict: what the compiler printed first when it failed without an
  // error in the file (an internal error, an option it does not know).
  std::string message;
};

// What `rustc` (a program on PATH or a path to one) makes of `file` in
// `edition`; a message when it cannot be run at all.
std::variant<CompilerVerdict, std::string> compiler_parses(const std::string& rustc,
                                                           const std::filesystem::path& file,
                                                           std::string_view edition);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_COMPILER_PARSE_H_
