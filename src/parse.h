// The annotated item: a trait definition or an impl block of a trait.
#ifndef PINFUT_PARSE_H_
#define PINFUT_PARSE_H_

#include <cstdint>

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut {

struct Item {
  enum class Kind : uint8_t { Trait, Impl };
  Kind kind;
  // An ItemTrait, or an ItemImpl that names a trait. Its attributes are
  // exactly the outer attributes written before the item; inner attributes
  // at the start of the body are dropped.
  Node node;

  // Fails with the lookahead's "expected one of: ..." when the item starts
  // with none of `unsafe`, `pub`, `trait`, `impl`, with the trait or impl
  // parser's own error, or with "expected a trait impl" (call site) for an
  // inherent impl.
  static Result<Item> parse(ParseStream& input);
  void to_tokens(TokenStream& out) const&;
  // The same, moving the tokens out of an item that is done with.
  void to_tokens(TokenStream& out) &&;
};

}  // namespace pinfut

#endif  // PINFUT_PARSE_H_
