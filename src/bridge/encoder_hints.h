// What the encoder is told about an output beyond its tokens, kept in tables
// of its own rather than on the tokens: the engine's entry fills them, the
// encoder (codec.h) reads them, and the tokens stay the compiler's model.
#ifndef PINFUT_BRIDGE_ENCODER_HINTS_H_
#define PINFUT_BRIDGE_ENCODER_HINTS_H_

#include <cstdint>
#include <vector>

#include "syntax/print.h"

namespace pinfut::bridge {

struct EncoderHints {
  // Where the token builder's fixed runs were printed, in the order
  // printed, each with the text the encoder may send for its tokens
  // (call_site_text_rules.h); a cache: the tokens are there either way.
  std::vector<PrintedRun> fixed_runs;
  // The input indices of the invisible groups, `macro_rules!` fragments,
  // that are sent in parentheses where they are rebuilt, because their
  // tokens alone would read differently there (syntax/fragments.h).
  // Few items hold any.
  std::vector<uint32_t> parenthesized;
};

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_ENCODER_HINTS_H_
