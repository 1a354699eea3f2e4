// What the fuzz targets share: the input cap, a check that stops the run
// with a message, splitting a lexed file into items, and exact comparison of
// token streams.
#ifndef PINFUT_FUZZ_FUZZ_SUPPORT_H_
#define PINFUT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace pinfut::fuzz {

// Larger inputs are skipped: the limit tests cover size, and small inputs
// keep the executions per second high.
inline constexpr size_t kMaxInputBytes = 64 * 1024;

// Prints `what` and aborts, so that libFuzzer (or the replay driver) records
// the input as a crash.
[[noreturn]] void fail(std::string_view what, const TokenStream* a = nullptr, const TokenStream* b = nullptr);

#define PINFUT_FUZZ_CHECK(condition, ...)       \
  do {                                         \
    if (!(condition)) ::pinfut::fuzz::fail(__VA_ARGS__); \
  } while (false)

// Same tokens, spans and origins, recursively.
bool identical(const TokenStream& a, const TokenStream& b);

// The top-level items of a lexed file, each with its outer attributes.
std::vector<TokenStream> split_items(const TokenStream& file);

// The output is `::core::compile_error! { "..." }` alone.
bool is_compile_error(const TokenStream& output);

// Whether an identifier with this text occurs at any depth.
bool contains_ident(const TokenStream& stream, std::string_view text);

// Inputs as the two streams of one call, numbered as the compiler hands them
// over: the argument tokens first, then the item's, in pre-order.
struct Call {
  TokenStream args;
  TokenStream item;
};

// `item` with its tokens and groups numbered after `args`; every leaf gets
// its own index as origin, as the bridge does.
Call number_like_the_bridge(TokenStream args, TokenStream item);

// Checks what the bridge relies on in an output: spans and origins name
// input tokens that exist, a token with an origin is exactly that input
// token, and every identifier, punctuation character and literal that the
// engine made up itself is one the compiler accepts.
void check_output(const Call& call, const TokenStream& output);

// Lexes the two source texts and flattens their tokens into the C ABI's
// input buffers (bridge/abi.h), as the Rust layer flattens the compiler's
// streams; false when either text does not lex. Nesting of any depth is
// flattened. This is the one place where the harnesses that reach the engine
// only through the C ABI (abi_records.h) meet its token types.
bool abi_buffers_from_source(std::string_view args_source, std::string_view item_source,
                             std::vector<uint8_t>& args_buffer, std::vector<uint8_t>& item_buffer);

}  // namespace pinfut::fuzz

#endif  // PINFUT_FUZZ_FUZZ_SUPPORT_H_
