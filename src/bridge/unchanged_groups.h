// An expansion hands back many input groups exactly as they came in: the
// argument lists and blocks inside bodies that need no rewriting. Such a group
// is sent as the index of the input group, and the Rust layer returns the
// compiler's own group: nothing of it is rebuilt, and an invisible group from
// a `macro_rules!` fragment keeps the grouping that the compiler would not
// give a rebuilt one.
#ifndef PINFUT_BRIDGE_UNCHANGED_GROUPS_H_
#define PINFUT_BRIDGE_UNCHANGED_GROUPS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "base/pod_vector.h"
#include "syntax/print.h"
#include "token/token.h"

namespace pinfut::bridge {

class UnchangedGroups {
 public:
  // The input is the first `input_end` tokens of `tokens`, each at its own
  // index; `output` the expansion, a range of the same buffer, into which
  // the token builder's runs `fixed` (generated tokens all) were printed, in
  // order. Looks at every other output token once.
  UnchangedGroups(const TokenBuffer& tokens, uint32_t input_end, TokenRange output,
                  std::span<const PrintedRun> fixed = {});

  // The index of the input group that the output group at `position` is,
  // unchanged, or `kNoOrigin`.
  uint32_t input_index(uint32_t position) const;

 private:
  // The input token each output position stands for exactly, or kNoOrigin.
  uint32_t same_as(uint32_t position) const;

  const TokenBuffer* tokens_;
  uint32_t input_end_;
  TokenRange output_;
  // For each output position, how many positions from it on stand for the
  // input tokens that follow each other from the one it stands for.
  PodVector<uint32_t> run_;
};

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_UNCHANGED_GROUPS_H_
