#include "lib.h"

namespace pinfut {

TokenStream pinfut(const TokenStream& /*args*/, const TokenStream& input) { return input; }

}  // namespace pinfut
