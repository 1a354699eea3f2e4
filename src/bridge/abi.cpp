#include "bridge/abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/codec.h"
#include "expand/entry.h"

namespace {

// Hands `bytes` to the caller in memory that `pinfut_free` releases. When even
// that allocation fails the caller gets an empty buffer, which it reads as an
// unexplained failure.
void give(PinfutBuffer* out, std::span<const uint8_t> bytes) noexcept {
  out->data = nullptr;
  out->len = 0;
  if (bytes.empty()) return;
  auto* data = static_cast<uint8_t*>(std::malloc(bytes.size()));
  if (data == nullptr) return;
  std::memcpy(data, bytes.data(), bytes.size());
  out->data = data;
  out->len = bytes.size();
}

void give_message(PinfutBuffer* out, std::string_view message) noexcept {
  give(out, {reinterpret_cast<const uint8_t*>(message.data()), message.size()});
}

std::span<const uint8_t> view(const uint8_t* data, size_t len) {
  if (data == nullptr) return {};
  return {data, len};
}

int expand(std::span<const uint8_t> args, std::span<const uint8_t> item, PinfutBuffer* out) {
  // One arena for the call: the inputs, stored once, then everything the
  // engine makes; freed at once when the call ends.
  pinfut::TokenBuffer tokens;
  pinfut::Error error;
  pinfut::TokenRange args_range;
  if (!pinfut::bridge::decode_input(args, tokens, args_range, error)) {
    give_message(out, "arguments: " + error.message);
    return 1;
  }
  pinfut::TokenRange item_range;
  if (!pinfut::bridge::decode_input(item, tokens, item_range, error)) {
    give_message(out, "item: " + error.message);
    return 1;
  }
  auto span_count = static_cast<uint32_t>(tokens.size());

  pinfut::bridge::EncoderHints hints;
  pinfut::TokenRange output = pinfut::pinfut(tokens, args_range, item_range, &hints);

  std::vector<uint8_t> encoded;
  if (!pinfut::bridge::encode_output(tokens, output, span_count, hints, encoded, error)) {
    give_message(out, error.message);
    return 1;
  }
  give(out, encoded);
  if (out->data == nullptr && !encoded.empty()) {
    give_message(out, "out of memory");
    return 1;
  }
  return 0;
}

}  // namespace

extern "C" int pinfut_expand(const uint8_t* args, size_t args_len, const uint8_t* item, size_t item_len,
                             PinfutBuffer* out) {
  if (out == nullptr) return 1;
  out->data = nullptr;
  out->len = 0;
  if ((args == nullptr && args_len != 0) || (item == nullptr && item_len != 0)) {
    give_message(out, "null input buffer");
    return 1;
  }
#if defined(__cpp_exceptions) || defined(_CPPUNWIND)
  // The only exceptions the engine can meet are the standard library's
  // (allocation failure above all); none may unwind into the caller.
  try {
    return expand(view(args, args_len), view(item, item_len), out);
  } catch (const std::exception& e) {
    pinfut_free(*out);
    give_message(out, e.what());
    return 2;
  } catch (...) {
    pinfut_free(*out);
    give_message(out, "unknown internal exception");
    return 2;
  }
#else
  // Built without exceptions, as the macro is by GCC and Clang: nothing can
  // unwind, and running out of memory aborts, as it does in the Rust code
  // around. (MSVC, which builds it with exceptions, tells so by
  // `_CPPUNWIND`.)
  return expand(view(args, args_len), view(item, item_len), out);
#endif
}

extern "C" void pinfut_free(PinfutBuffer buffer) { std::free(buffer.data); }
