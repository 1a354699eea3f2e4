// Errors are values: a span range and one message. `Result<T>` holds either a
// value or an `Error`; `PINFUT_TRY` propagates the error to the caller.
#ifndef PINFUT_TOKEN_ERROR_H_
#define PINFUT_TOKEN_ERROR_H_

#include <cassert>
#include <optional>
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

template <class T>
class [[nodiscard]] Result {
 public:
  // By reference, so that a value returned up a chain of parse functions is
  // moved once per level rather than twice.
  Result(T&& value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(const T& value) : value_(value) {}  // NOLINT: implicit by design
  Result(Error error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return *value_;
  }
  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& {
    assert(!ok());
    return error_;
  }
  Error&& error() && {
    assert(!ok());
    return std::move(error_);
  }

 private:
  std::optional<T> value_;
  Error error_;
};

// For operations that produce nothing but may fail.
struct Ok {};

}  // namespace pinfut

#define PINFUT_CONCAT_INNER_(a, b) a##b
#define PINFUT_CONCAT_(a, b) PINFUT_CONCAT_INNER_(a, b)

// `PINFUT_TRY(auto x, parse_thing(input));` binds the value or returns the error.
#define PINFUT_TRY(decl, expr) PINFUT_TRY_IMPL_(decl, expr, PINFUT_CONCAT_(pinfut_try_, __LINE__))
#define PINFUT_TRY_IMPL_(decl, expr, tmp)       \
  auto tmp = (expr);                            \
  if (!tmp.ok()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()

// `PINFUT_CHECK(expr);` returns the error of a Result whose value is unused.
#define PINFUT_CHECK(expr)                                                  \
  do {                                                                      \
    auto pinfut_check_result_ = (expr);                                     \
    if (!pinfut_check_result_.ok()) return std::move(pinfut_check_result_).error(); \
  } while (false)

#endif  // PINFUT_TOKEN_ERROR_H_
