// The compile-error form of an error value: `::core::compile_error! { "MESSAGE" }`.
#ifndef PINFUT_SYNTAX_COMPILE_ERROR_H_
#define PINFUT_SYNTAX_COMPILE_ERROR_H_

#include <string>
#include <string_view>

#include "token/error.h"
#include "token/token.h"

namespace pinfut {

// Appends the tokens to `tokens` and returns their range. The path
// `::core::compile_error` and the `!` carry the error's start span; the
// braces and the string literal carry its end span, so the compiler reports
// the message over the whole range.
TokenRange to_compile_error(TokenBuffer& tokens, const Error& error);

// `text` as the source of a Rust string literal, quotes included.
std::string string_literal(std::string_view text);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_COMPILE_ERROR_H_
