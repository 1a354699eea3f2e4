// Token ranges to and from the byte buffers of the C ABI (formats in
// bridge/records.def). Kept apart from the `extern "C"` entry so that the formats
// can be tested without running the attribute.
//
// Neither direction recurses on group nesting: the compiler accepts nesting
// far deeper than a native stack would, and a malformed buffer must come
// back as an error, never as a crash.
#ifndef PINFUT_BRIDGE_CODEC_H_
#define PINFUT_BRIDGE_CODEC_H_

#include <cstdint>
#include <span>
#include <vector>

#include "bridge/encoder_hints.h"
#include "bridge/records.h"
#include "token/error.h"
#include "token/token.h"

namespace pinfut::bridge {

// Decodes one input buffer, appending its tokens to `tokens`, and gives
// their range in `out`. The records take the span indices from
// `tokens.size()` on, in pre-order, so that the index of an input token is
// its id, and the item buffer decoded after the argument buffer continues
// their numbering. Every token's `origin` is its own index and its span
// `Span::input(index)`. Fails, with the byte offset in the message, on an
// unknown tag, a truncated record, a value out of range or unbalanced
// groups; `tokens` is then left with what was decoded.
bool decode_input(std::span<const uint8_t> buffer, TokenBuffer& tokens, TokenRange& out, Error& error);

// Encodes `output` (a range of `tokens`) as an output buffer: a leaf with an
// origin becomes an Input record, a run of generated call-site tokens a
// Text record (or a Fragment record when the same text was written before),
// a group that comes back exactly as input group it came from a Same
// record, input leaves that follow each other at their own spans an
// InputRun record, anything else a full record; a fragment `hints` names is
// sent in parentheses where it is rebuilt, and a fixed run's text is taken
// as `hints` gives it. The input tokens are the first `span_count` of
// `tokens`. Fails when a span or origin names an input index not below
// `span_count`, or a text is longer than the format can express.
bool encode_output(const TokenBuffer& tokens, TokenRange output, uint32_t span_count, const EncoderHints& hints,
                   std::vector<uint8_t>& out, Error& error);

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_CODEC_H_
