// The auto-trait bounds that a rewritten default method may require of
// `Self`, and whether a trait's supertraits already state them.
#ifndef PINFUT_EXPAND_BOUND_H_
#define PINFUT_EXPAND_BOUND_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/tree.h"

namespace pinfut {

enum class InferredBound : uint8_t { Send, Sync };

// "Send" or "Sync".
std::string_view as_str(InferredBound bound);
// A plain identifier whose text is the bound's name (raw never matches).
bool ident_is(const Token& ident, InferredBound bound);
// Appends the tokens of `::core::marker::Send` (or `Sync`), every one at the
// call site.
void append_path(Tree& tree, InferredBound bound, std::vector<Element>& out);

// `supertraits`: the Bounds node after `trait Name:`, or invalid for none.
// True when one of its trait bounds is `Send`/`Sync` bare, or
// `std|core :: marker :: Send|Sync` (leading `::` allowed).
bool has_bound(const Tree& tree, NodeId supertraits, InferredBound bound);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_BOUND_H_
