// Item entry points for the statement parser, which reads a statement's
// outer attributes before it knows whether an item or an expression follows.
#ifndef PINFUT_SYNTAX_PARSE_ITEM_INTERNAL_H_
#define PINFUT_SYNTAX_PARSE_ITEM_INTERNAL_H_

#include "syntax/node.h"
#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut::item_internal {

// Whether the tokens at `input` (outer attributes already skipped) begin an
// item other than a macro invocation: a visibility, or the leading keywords
// of an item. `unsafe {`, `async move`, `const {`, `static ||` and other
// expression starts are not items; `macro_rules! m {}` and other macro
// invocations are left to the caller.
bool peek_item_start(const ParseStream& input);

// An item whose outer attributes were already read into `attributes` (its
// children are Attribute nodes); they become the item's leading children.
Result<Node> parse_item_with_attributes(ParseStream& input, Node attributes);

}  // namespace pinfut::item_internal

#endif  // PINFUT_SYNTAX_PARSE_ITEM_INTERNAL_H_
