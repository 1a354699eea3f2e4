// Which item the next tokens begin, after its outer attributes and its
// visibility: the grammar's one classification of item starts, read on the
// next few tokens. The item parser dispatches on it, and the fragment rule
// (fragments.h) asks it whether a fragment's tokens are an item.
#ifndef PINFUT_SYNTAX_ITEM_START_H_
#define PINFUT_SYNTAX_ITEM_START_H_

#include <cstddef>
#include <cstdint>

#include "token/token.h"

namespace pinfut {

enum class ItemStart : uint8_t {
#define PINFUT_ITEM_START(Name, Visibility) Name,
#include "syntax/item_starts.def"
#undef PINFUT_ITEM_START
};

// Whether the item's layout has a Visibility slot.
constexpr bool has_visibility_slot(ItemStart start) {
  constexpr bool Slot = true;
  constexpr bool NoSlot = false;
  constexpr bool kSlots[] = {
#define PINFUT_ITEM_START(Name, Visibility) Visibility,
#include "syntax/item_starts.def"
#undef PINFUT_ITEM_START
  };
  return kSlots[static_cast<size_t>(start)];
}

// The next tokens at one level, as far as an item's start can tell: more
// than any start takes (qualifiers and an ABI before `fn` take seven).
struct ItemLookahead {
  static constexpr size_t kTokens = 16;
  const Token* next[kTokens] = {};

  const Token* peek(size_t ahead) const { return ahead < kTokens ? next[ahead] : nullptr; }
};

ItemStart classify_item(const ItemLookahead& ahead);

// Whether a function signature starts `ahead` tokens on: qualifiers in any
// order (the signature parser enforces the order), an optional ABI, `fn`.
bool starts_fn(const ItemLookahead& tokens, size_t ahead = 0);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_ITEM_START_H_
