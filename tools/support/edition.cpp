/*
 * Converts editions to and from their years, parsing by comparison with the printed names.
 */
#include "support/edition.h"

namespace pinfut::tools {

std::optional<Edition> parse_edition(std::string_view text) {
  // An edition left out of this list is not parsed, even if `edition_name` knows it.
  for (Edition edition : {Edition::Rust2015, Edition::Rust2018, Edition::Rust2021, Edition::Rust2024}) {
    if (text == edition_name(edition)) return edition;
  }
  return std::nullopt;
}

std::string_view edition_name(Edition edition) {
  switch (edition) {
    case Edition::Rust2015:
      return "2015";
    case Edition::Rust2018:
      return "2018";
    case Edition::Rust2021:
      return "2021";
    case Edition::Rust2024:
      return "2024";
  }
  return "2021";
}

}  // namespace pinfut::tools
