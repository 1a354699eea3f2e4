// An expansion hands back many input groups exactly as they came in: the
// argument lists and blocks inside bodies that need no rewriting. Such a group
// is sent as the index of the input group, and the Rust layer returns the
// compiler's own group: nothing of it is rebuilt, and an invisible group from
// a `macro_rules!` fragment keeps the grouping that the compiler would not
// give a rebuilt one.
#ifndef PINFUT_BRIDGE_UNCHANGED_GROUPS_H_
#define PINFUT_BRIDGE_UNCHANGED_GROUPS_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "token/token.h"

namespace pinfut::bridge {

class UnchangedGroups {
 public:
  // `input` is a decoded input stream, whose groups span their own index
  // and whose leaves are their own origin, or null for none; `output` the
  // expansion of it. Both must outlive this object. Walks both once,
  // without recursion.
  UnchangedGroups(const TokenStream* input, const TokenStream& output);

  // The index of the input group that `group` (a group of `output`) is
  // unchanged, or `kNoOrigin`.
  uint32_t input_index(const TokenTree& group) const;

 private:
  // Output groups and their input index, sorted by address.
  std::vector<std::pair<const TokenTree*, uint32_t>> unchanged_;
};

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_UNCHANGED_GROUPS_H_
