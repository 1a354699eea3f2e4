// The C ABI between the Rust layer and the engine.
//
// The Rust layer flattens the compiler's token streams into byte buffers and
// keeps every span in a table on its side; the engine refers to spans by
// their index in that table and answers with a buffer of its own, in which
// spans are compositions the Rust layer realises with the compiler's API.
//
// The buffers' byte format (records, their fields, the codes of spans,
// delimiters and spacing) is declared in bridge/records.def, from which the
// engine's tables and the Rust layer's constants are generated. The input
// buffers hold the records of the compiler's model (Ident, Punct, Literal,
// Open, Close), numbered over the argument buffer and then the item buffer;
// the output buffer holds those with a span each and the records that stand
// for input tokens or for text written at the call site.
#ifndef PINFUT_BRIDGE_ABI_H_
#define PINFUT_BRIDGE_ABI_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PinfutBuffer {
  uint8_t* data;
  size_t len;
} PinfutBuffer;

// Runs the attribute on the two flattened streams. Returns 0 and the output
// tokens in `*out`, or nonzero and a UTF-8 message describing an internal
// failure (malformed input buffer, out of memory) in `*out`. `*out` must be
// released with `pinfut_free` in both cases. Never throws, never aborts on
// any input.
int pinfut_expand(const uint8_t* args, size_t args_len, const uint8_t* item, size_t item_len,
                  PinfutBuffer* out);

void pinfut_free(PinfutBuffer buffer);

#ifdef __cplusplus
}
#endif

#endif  // PINFUT_BRIDGE_ABI_H_
