#include "bridge/unchanged_groups.h"

namespace pinfut::bridge {

uint32_t UnchangedGroups::same_as(uint32_t position) const {
  const Token& t = tokens_->at(position);
  if (t.span.location() != Span::Location::Input || t.span.resolution() != Span::Resolution::Own) return kNoOrigin;
  uint32_t index = t.span.first();
  if (index >= input_end_ || t.span != Span::input(index)) return kNoOrigin;
  if (!t.is_group()) return t.origin == index ? index : kNoOrigin;
  // A group is its own input group only with that group's delimiter and
  // size; what is inside is checked position by position.
  const Token& original = tokens_->at(index);
  bool same = original.is_group() && original.delimiter == t.delimiter && original.end - index == t.end - position;
  return same ? index : kNoOrigin;
}

UnchangedGroups::UnchangedGroups(const TokenBuffer& tokens, uint32_t input_end, TokenRange output,
                                 std::span<const PrintedRun> fixed)
    : tokens_(&tokens), input_end_(input_end), output_(output), run_(output.size(), 0) {
  uint32_t next_same = kNoOrigin;
  // A fixed run's positions stand for no input token. The runs are met
  // last first, each at its last position.
  size_t next_fixed = fixed.size();
  uint32_t fixed_end = next_fixed > 0 ? fixed[next_fixed - 1].range.end : 0;
  for (uint32_t k = output.end; k-- > output.begin;) {
    if (k < fixed_end) {
      k = fixed[--next_fixed].range.begin;
      fixed_end = next_fixed > 0 ? fixed[next_fixed - 1].range.end : 0;
      next_same = kNoOrigin;
      continue;
    }
    uint32_t same = same_as(k);
    uint32_t& run = run_[k - output.begin];
    if (same == kNoOrigin) {
      run = 0;
    } else if (k + 1 < output.end && next_same != kNoOrigin && next_same == same + 1) {
      run = run_[k + 1 - output.begin] + 1;
    } else {
      run = 1;
    }
    next_same = same;
  }
}

uint32_t UnchangedGroups::input_index(uint32_t position) const {
  const Token& t = tokens_->at(position);
  if (!t.is_group() || run_[position - output_.begin] < t.end - position) return kNoOrigin;
  return same_as(position);
}

}  // namespace pinfut::bridge
