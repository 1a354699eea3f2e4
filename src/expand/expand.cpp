#include "expand/expand.h"

namespace pinfut {

void expand(Item& /*item*/, bool /*no_send*/) {}

}  // namespace pinfut
