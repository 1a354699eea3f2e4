// What the fuzz targets share: the input cap, a check that stops the run
// with a message, splitting a lexed file into items, exact comparison of
// token ranges, and the inputs of one call numbered as the bridge numbers
// them.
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

// Tokens to show in a failure message.
struct Shown {
  const TokenBuffer* tokens = nullptr;
  TokenRange range;
};

// Prints `what` and aborts, so that libFuzzer (or the replay driver) records
// the input as a crash.
[[noreturn]] void fail(std::string_view what, Shown a = {}, Shown b = {});

#define PINFUT_FUZZ_CHECK(condition, ...)                \
  do {                                                   \
    if (!(condition)) ::pinfut::fuzz::fail(__VA_ARGS__); \
  } while (false)

// Same tokens, nesting, spans and origins.
bool identical(const TokenBuffer& a, TokenRange ra, const TokenBuffer& b, TokenRange rb);

// The top-level items of a lexed file, each with its outer attributes.
std::vector<TokenRange> split_items(TokenBuffer& tokens, TokenRange file);

// The output is `::core::compile_error! { "..." }` alone.
bool is_compile_error(const TokenBuffer& tokens, TokenRange output);

// Whether an identifier with this text occurs at any depth.
bool contains_ident(const TokenBuffer& tokens, TokenRange range, std::string_view text);

// Appends copies of `range` of `from` to `to`, numbered as the bridge
// numbers input tokens: each token, groups included, at its own index `i`
// in `to`, with span `Span::input(i)` and origin `i`.
TokenRange add_numbered(TokenBuffer& to, const TokenBuffer& from, TokenRange range);

// The inputs of one call as the compiler hands them over: the argument
// tokens first, then the item's, in one buffer of their own, numbered by
// `add_numbered`. Outputs are appended after them.
struct Call {
  TokenBuffer tokens;
  TokenRange args;
  TokenRange item;

  uint32_t input_count() const { return item.end; }
};

Call number_like_the_bridge(const TokenBuffer& from, TokenRange args, TokenRange item);

// Checks what the bridge relies on in an output (a range of `call.tokens`):
// spans and origins name input tokens that exist, a leaf with an origin is
// exactly that input token and a group one an input group of its
// delimiter, and every identifier, punctuation character and literal that
// the engine made up itself is one the compiler accepts.
void check_output(const Call& call, TokenRange output);

// Appends the C ABI's input records (bridge/records.def) of `range` to `out`, as
// the Rust layer flattens the compiler's streams; nesting of any depth.
void append_abi_input(const TokenBuffer& tokens, TokenRange range, std::vector<uint8_t>& out);

// Lexes the two source texts and flattens their tokens into the C ABI's
// input buffers (bridge/records.def), as the Rust layer flattens the compiler's
// streams; false when either text does not lex. Nesting of any depth is
// flattened. This is the one place where the harnesses that reach the engine
// only through the C ABI (abi_records.h) meet its token types.
bool abi_buffers_from_source(std::string_view args_source, std::string_view item_source,
                             std::vector<uint8_t>& args_buffer, std::vector<uint8_t>& item_buffer);

}  // namespace pinfut::fuzz

#endif  // PINFUT_FUZZ_FUZZ_SUPPORT_H_
