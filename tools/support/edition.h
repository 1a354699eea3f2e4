// Editions as the command line, manifests and `cargo metadata` spell them.
#ifndef PINFUT_TOOLS_SUPPORT_EDITION_H_
#define PINFUT_TOOLS_SUPPORT_EDITION_H_

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lexer/lexer.h"

namespace pinfut::tools {

// `2015`, `2018`, `2021` or `2024`; none for anything else.
std::optional<Edition> parse_edition(std::string_view text);

// The year, as `parse_edition` reads it.
std::string_view edition_name(Edition edition);

// What the usage texts list.
inline constexpr std::string_view kEditions = "2015, 2018, 2021, 2024";

// A package whose manifest names no edition is of this one, as cargo reads it.
inline constexpr std::string_view kManifestDefaultEdition = "2015";

// The editions to lex in for the editions packages name. A name this tool
// does not know (an edition newer than it) is read as the newest one it
// knows, which reserves the most.
class LexingEditions {
 public:
  // The edition to lex a file of edition `name` in. When `name` is unknown
  // and not seen before, `warning` says how it is read; otherwise it is left
  // alone.
  Edition lexing_edition(std::string_view name, std::string& warning);

 private:
  std::set<std::string, std::less<>> unknown_;
};

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_EDITION_H_
