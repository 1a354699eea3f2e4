// Finding the source files of a crate from its root file, as the compiler
// reads `mod name;` declarations: where a module's file may be, and which
// declarations a file makes. Only the tokens are looked at: `cfg` is not
// evaluated, so a declaration is followed whatever its conditions, and
// modules that macros declare are not found.
#ifndef PINFUT_TOOLS_SUPPORT_MODULE_FILES_H_
#define PINFUT_TOOLS_SUPPORT_MODULE_FILES_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lexer/lexer.h"
#include "token/token.h"

namespace pinfut::tools {

// A `mod name;` declaration (one without a body).
struct ModuleDeclaration {
  // The inline modules (`mod a { ... }`) around the declaration, outermost
  // first: each one's name, or the value of its `#[path = "..."]`.
  std::vector<std::string> inline_path;
  // The module's name; a raw identifier without its `r#`.
  std::string name;
  // The value of a `#[path = "..."]` attribute on the declaration.
  std::optional<std::string> path;
  // Where the `mod` keyword is.
  SourcePosition position;
};

// The declarations in a lexed file (`file`, a range of `tokens`), at its top
// level and inside inline modules at any depth, in source order. `ranges`
// are the file's, as the lexer made them. `tokens` is only read, as by
// `item_end`.
std::vector<ModuleDeclaration> module_declarations(TokenBuffer& tokens, TokenRange file,
                                                   const std::vector<SourceRange>& ranges);

struct SourceFile {
  std::filesystem::path path;
  // A crate root, a `mod.rs` or a file named by `#[path]`: its submodules'
  // files are found beside it, not in a directory named after it.
  bool owns_directory = false;
};

// The files that may hold the module that `declaration` in `file` declares,
// in the order the compiler tries them: with `#[path]`, the one file it names
// (relative to `file`'s directory, or inside inline modules to theirs);
// otherwise `NAME.rs`, then `NAME/mod.rs`.
std::vector<SourceFile> module_candidates(const SourceFile& file, const ModuleDeclaration& declaration);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_MODULE_FILES_H_
