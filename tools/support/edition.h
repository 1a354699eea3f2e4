// Editions as the command line and `cargo metadata` spell them.
#ifndef PINFUT_TOOLS_SUPPORT_EDITION_H_
#define PINFUT_TOOLS_SUPPORT_EDITION_H_

#include <optional>
#include <string_view>

#include "lexer/lexer.h"

namespace pinfut::tools {

// `2015`, `2018`, `2021` or `2024`; none for anything else.
std::optional<Edition> parse_edition(std::string_view text);

// The year, as `parse_edition` reads it.
std::string_view edition_name(Edition edition);

// What the usage texts list.
inline constexpr std::string_view kEditions = "2015, 2018, 2021, 2024";

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_EDITION_H_
