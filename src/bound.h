// The auto-trait bounds that a rewritten default method may require of
// `Self`, and whether a trait's supertraits already state them.
#ifndef PINFUT_BOUND_H_
#define PINFUT_BOUND_H_

#include <cstdint>
#include <string_view>

#include "syntax/node.h"
#include "token/token.h"

namespace pinfut {

enum class InferredBound : uint8_t { Send, Sync };

// "Send" or "Sync".
std::string_view as_str(InferredBound bound);
// A plain identifier whose text is the bound's name (raw never matches).
bool ident_is(const TokenTree& ident, InferredBound bound);
// Appends `::core::marker::Send` (or `Sync`), every token at the call site.
void to_tokens(InferredBound bound, TokenStream& out);

// `supertraits`: the Bounds node after `trait Name:`, or null for none.
// True when one of its trait bounds is `Send`/`Sync` bare, or
// `std|core :: marker :: Send|Sync` (leading `::` allowed).
bool has_bound(const Node* supertraits, InferredBound bound);

}  // namespace pinfut

#endif  // PINFUT_BOUND_H_
