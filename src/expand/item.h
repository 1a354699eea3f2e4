// The annotated item: a trait definition or an impl block of a trait.
#ifndef PINFUT_EXPAND_ITEM_H_
#define PINFUT_EXPAND_ITEM_H_

#include <cstdint>

#include "syntax/parse_stream.h"
#include "syntax/tree.h"

namespace pinfut {

struct Item {
  enum class Kind : uint8_t { Trait, Impl };
  Kind kind = Kind::Trait;
  // An ItemTrait, or an ItemImpl that names a trait. Its attributes are
  // exactly the outer attributes written before the item; inner attributes
  // at the start of the body are dropped.
  NodeId node;

  // Fails with the lookahead's "expected one of: ..." when the item starts
  // with none of `unsafe`, `pub`, `trait`, `impl`, with the trait or impl
  // parser's own error, or with "expected a trait impl" (call site) for an
  // inherent impl.
  static bool parse(ParseStream& input, Item& out);
};

}  // namespace pinfut

#endif  // PINFUT_EXPAND_ITEM_H_
