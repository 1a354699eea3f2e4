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
    : tokens_(&tokens), input_end_(input_end), output_(output) {
  run_.assign_zeroed(output.size());
  uint32_t next_same = kNoOrigin;
  // The positions between the fixed runs, last first: a fixed run's stand
  // for no input token.
  size_t next_fixed = fixed.size();
  for (uint32_t stop = output.end; stop > output.begin;) {
    uint32_t from = next_fixed > 0 ? fixed[next_fixed - 1].range.end : output.begin;
    for (uint32_t k = stop; k-- > from;) {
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
    if (next_fixed == 0) break;
    stop = fixed[--next_fixed].range.begin;
    next_same = kNoOrigin;
  }
}

uint32_t UnchangedGroups::input_index(uint32_t position) const {
  const Token& t = tokens_->at(position);
  // `t.end - position` counts the group token and its contents; a longer run only means that the
  // tokens after the group match too.
  if (!t.is_group() || run_[position - output_.begin] < t.end - position) return kNoOrigin;
  return same_as(position);
}

}  // namespace pinfut::bridge
