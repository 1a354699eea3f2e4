// Errors are values: a span range and one message. `Result<T>` holds either a
// value or an `Error`; `PINFUT_TRY` propagates the error to the caller.
#ifndef PINFUT_TOKEN_ERROR_H_
#define PINFUT_TOKEN_ERROR_H_

#include <cassert>
#include <new>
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

// A failed `Result` keeps its error in a box of its own on the heap, so that
// a `Result` is little more than its value. Errors are the rare path, and the
// parse functions pass most of them up unchanged: out of line, their boxes'
// construction and teardown stay out of the many callers that only test
// `ok()`.
namespace error_box {
[[gnu::cold]] Error* make(Error&& error);
[[gnu::cold]] Error* copy(const Error& error);
[[gnu::cold]] void destroy(Error* error) noexcept;
}  // namespace error_box

// The error of a failed `Result` on its way to the caller's `Result`: the box
// changes hands, the error is not moved.
class [[nodiscard]] Failure {
 public:
  explicit Failure(Error* error) : error_(error) {}
  Failure(Failure&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  Failure& operator=(Failure&&) = delete;
  ~Failure() {
    if (error_ != nullptr) error_box::destroy(error_);
  }

  Error* release() { return std::exchange(error_, nullptr); }

 private:
  Error* error_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  // By reference, so that a value returned up a chain of parse functions is
  // moved once per level rather than twice.
  Result(T&& value) : value_(std::move(value)), has_value_(true), error_(nullptr) {}  // NOLINT: implicit by design
  Result(const T& value) : value_(value), has_value_(true), error_(nullptr) {}  // NOLINT: implicit by design
  Result(Error&& error) : has_value_(false), error_(error_box::make(std::move(error))) {}  // NOLINT: implicit by design
  Result(const Error& error) : has_value_(false), error_(error_box::copy(error)) {}  // NOLINT: implicit by design
  Result(Failure&& failure) : has_value_(false), error_(failure.release()) {}  // NOLINT: implicit by design

  // Moving a failed Result takes its box along, leaving the moved-from one
  // as `fail()` does.
  Result(Result&& other)
      : has_value_(other.has_value_), error_(std::exchange(other.error_, nullptr)) {
    if (has_value_) ::new (&value_) T(std::move(other.value_));
  }
  Result(const Result& other)
      : has_value_(other.has_value_), error_(other.error_ == nullptr ? nullptr : error_box::copy(*other.error_)) {
    if (has_value_) ::new (&value_) T(other.value_);
  }
  Result& operator=(const Result&) = delete;
  ~Result() {
    if (has_value_) {
      value_.~T();
    } else if (error_ != nullptr) {
      error_box::destroy(error_);
    }
  }

  bool ok() const { return has_value_; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return value_;
  }
  const T& value() const& {
    assert(ok());
    return value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(value_);
  }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& {
    assert(error_ != nullptr);
    return *error_;
  }
  Error&& error() && {
    assert(error_ != nullptr);
    return std::move(*error_);
  }
  // Gives the error up to the caller's Result (see `PINFUT_TRY`), leaving
  // this one with neither value nor error: only its destructor may run.
  Failure fail() && {
    assert(error_ != nullptr);
    return Failure(std::exchange(error_, nullptr));
  }

 private:
  union {
    T value_;
  };
  bool has_value_;
  Error* error_;
};

// For operations that produce nothing but may fail.
struct Ok {};

}  // namespace pinfut

#define PINFUT_CONCAT_INNER_(a, b) a##b
#define PINFUT_CONCAT_(a, b) PINFUT_CONCAT_INNER_(a, b)

// `PINFUT_TRY(auto x, parse_thing(input));` binds the value or returns the error.
#define PINFUT_TRY(decl, expr) PINFUT_TRY_IMPL_(decl, expr, PINFUT_CONCAT_(pinfut_try_, __LINE__))
#define PINFUT_TRY_IMPL_(decl, expr, tmp)      \
  auto tmp = (expr);                           \
  if (!tmp.ok()) return std::move(tmp).fail(); \
  decl = std::move(tmp).value()

// `PINFUT_CHECK(expr);` returns the error of a Result whose value is unused.
#define PINFUT_CHECK(expr)                                                          \
  do {                                                                              \
    auto pinfut_check_result_ = (expr);                                             \
    if (!pinfut_check_result_.ok()) return std::move(pinfut_check_result_).fail(); \
  } while (false)

#endif  // PINFUT_TOKEN_ERROR_H_
