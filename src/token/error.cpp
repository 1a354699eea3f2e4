/*
 * Creates, copies and deletes heap `Error` values; `destroy` frees what `make` and `copy` return.
 */
#include "token/error.h"

namespace pinfut::error_box {

Error* make(Error&& error) { return new Error(std::move(error)); }
Error* copy(const Error& error) { return new Error(error); }
void destroy(Error* error) noexcept { delete error; }

}  // namespace pinfut::error_box
