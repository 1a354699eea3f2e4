// The expansion driver: rewrites every `async fn` of the annotated trait or
// impl block in place, one method at a time in source order.
#ifndef PINFUT_EXPAND_EXPAND_H_
#define PINFUT_EXPAND_EXPAND_H_

#include "expand/item.h"
#include "syntax/tree.h"

namespace pinfut {

// Cannot fail: what it cannot read as an async method it leaves unchanged.
void expand(Tree& tree, const Item& item, bool no_send);

}  // namespace pinfut

#endif  // PINFUT_EXPAND_EXPAND_H_
