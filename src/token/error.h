// Errors are values: a span range and one message. The parser records the
// first error it meets and its functions report failure as a plain `false`,
// so the error itself stays out of the many callers that only pass it on.
#ifndef PINFUT_TOKEN_ERROR_H_
#define PINFUT_TOKEN_ERROR_H_

#include <string>
#include <utility>

#include "token/span.h"

namespace pinfut {

struct Error {
  Span start;
  Span end;
  std::string message;

  static Error at(Span span, std::string message) { return Error{span, span, std::move(message)}; }
};

}  // namespace pinfut

#endif  // PINFUT_TOKEN_ERROR_H_
