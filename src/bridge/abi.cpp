#include "bridge/abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string_view>

#include "bridge/codec.h"
#include "lib.h"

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

// Owns the streams of one call and tears them down without recursion.
struct Streams {
  pinfut::TokenStream args;
  pinfut::TokenStream item;
  pinfut::TokenStream output;
  ~Streams() {
    pinfut::bridge::release(args);
    pinfut::bridge::release(item);
    pinfut::bridge::release(output);
  }
};

int expand(std::span<const uint8_t> args, std::span<const uint8_t> item, PinfutBuffer* out) {
  Streams streams;
  uint32_t span_count = 0;
  auto decoded_args = pinfut::bridge::decode_input(args, span_count);
  if (!decoded_args) {
    give_message(out, "arguments: " + decoded_args.error().message);
    return 1;
  }
  streams.args = std::move(decoded_args).value();
  auto decoded_item = pinfut::bridge::decode_input(item, span_count);
  if (!decoded_item) {
    give_message(out, "item: " + decoded_item.error().message);
    return 1;
  }
  streams.item = std::move(decoded_item).value();

  streams.output = pinfut::pinfut(streams.args, streams.item);

  auto encoded = pinfut::bridge::encode_output(streams.output, span_count, &streams.item);
  if (!encoded) {
    give_message(out, encoded.error().message);
    return 1;
  }
  give(out, *encoded);
  if (out->data == nullptr && !encoded->empty()) {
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
#if defined(__cpp_exceptions)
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
  // Built without exceptions, as the macro is: nothing can unwind, and
  // running out of memory aborts, as it does in the Rust code around.
  return expand(view(args, args_len), view(item, item_len), out);
#endif
}

extern "C" void pinfut_free(PinfutBuffer buffer) { std::free(buffer.data); }
