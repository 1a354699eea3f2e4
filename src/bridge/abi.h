// The C ABI between the Rust layer and the engine.
//
// The Rust layer flattens the compiler's token streams into byte buffers and
// keeps every span in a table on its side; the engine refers to spans by
// their index in that table and answers with a buffer of its own, in which
// spans are compositions the Rust layer realises with the compiler's API.
//
// Input buffer: records in pre-order, little-endian integers.
//   0x01 Ident    u8 raw, u32 len, len bytes of UTF-8 (without `r#`)
//   0x02 Punct    u8 ch, u8 spacing (0 alone, 1 joint)
//   0x03 Literal  u32 len, len bytes (the literal's text)
//   0x04 Open     u8 delimiter (0 parenthesis, 1 brace, 2 bracket, 3 none)
//   0x05 Close
// Every record but Close takes the next span index, counting from 0 over the
// argument buffer and then on through the item buffer. The same index is
// the token's origin: the output may ask for that input token back.
//
// Output buffer: the same records, each (but Close) followed right after its
// tag by a span, and one more record:
//   0x06 Input    span, u32 index: the input token with that index (never a
//                 group), given the span
// and two without a span, both standing for tokens at the call site:
//   0x07 Text     u32 len, len bytes: tokens written as Rust source (ASCII
//                 identifiers, punctuation, lifetimes and visibly delimited
//                 groups, spaced so that lexing gives back the same tokens);
//                 the record is also the next fragment, numbered from 0
//   0x08 Fragment u32 id: the tokens of that earlier Text record again
// and two without a span standing for input tokens as they came in:
//   0x09 Same     u32 index: the input group with that index, unchanged (its
//                 delimiter, its span and every token inside)
//   0x0a InputRun u32 first, u32 count: the input tokens first, first + 1,
//                 ..., none a group, each at its own span
// A span is u8 resolution << 4 | location, then
//   location 0 call site, 1 mixed site, 2 input: u32 index,
//            3 join: u32 first, u32 last
//   resolution 0 own, 1 call site, 2 mixed site (the compiler's located_at)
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
