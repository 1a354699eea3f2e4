#include "bridge/unchanged_groups.h"

#include <algorithm>

namespace pinfut::bridge {
namespace {

// An input group: its delimiter and the index of the last token inside it
// (its own index when empty).
struct InputGroup {
  uint32_t last = kNoOrigin;
  Delimiter delimiter = Delimiter::None;
};

// The groups of `input`, indexed by their span index.
std::vector<InputGroup> input_groups(const TokenStream& input) {
  std::vector<InputGroup> groups;
  struct Level {
    const TokenStream* tokens;
    size_t next;
    const TokenTree* group;
    uint32_t last;
  };
  std::vector<Level> levels{{&input, 0, nullptr, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.tokens->size()) {
      const TokenTree* group = level.group;
      uint32_t last = level.last;
      levels.pop_back();
      if (group == nullptr) continue;
      uint32_t index = group->span.first();
      if (index >= groups.size()) groups.resize(static_cast<size_t>(index) + 1);
      groups[index] = {last, group->delimiter};
      levels.back().last = std::max(levels.back().last, last);
      continue;
    }
    const TokenTree& token = (*level.tokens)[level.next++];
    if (token.span.location() != Span::Location::Input) continue;
    uint32_t index = token.span.first();
    level.last = std::max(level.last, index);
    // Invalidates `level`; it is not used again in this iteration.
    if (token.is_group()) levels.push_back({&token.stream, 0, &token, index});
  }
  return groups;
}

}  // namespace

UnchangedGroups::UnchangedGroups(const TokenStream* input, const TokenStream& output) {
  if (input == nullptr) return;
  const std::vector<InputGroup> groups = input_groups(*input);
  // The input group `token` would be, judged by itself, or kNoOrigin.
  auto candidate = [&](const TokenTree& token) -> uint32_t {
    uint32_t index = token.span.first();
    bool own_span = token.span == Span::input(index);
    if (!own_span || index >= groups.size() || groups[index].last == kNoOrigin) return kNoOrigin;
    return groups[index].delimiter == token.delimiter ? index : kNoOrigin;
  };

  // Post-order: a group is unchanged when it stands for an input group and
  // its tokens are that group's tokens, in order, each unchanged.
  struct Level {
    const TokenStream* tokens;
    size_t next;
    const TokenTree* group;
    uint32_t index;     // the input group it may be, or kNoOrigin
    uint32_t expected;  // the index the next token must have
  };
  std::vector<Level> levels{{&output, 0, nullptr, kNoOrigin, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.tokens->size()) {
      const TokenTree* group = level.group;
      uint32_t index = level.index;
      bool unchanged = index != kNoOrigin && level.expected == groups[index].last + 1;
      levels.pop_back();
      if (group == nullptr) continue;
      if (unchanged) unchanged_.emplace_back(group, index);
      Level& parent = levels.back();
      if (unchanged && parent.index != kNoOrigin && index == parent.expected) {
        parent.expected = groups[index].last + 1;
      } else {
        parent.index = kNoOrigin;
      }
      continue;
    }
    const TokenTree& token = (*level.tokens)[level.next++];
    if (token.is_group()) {
      uint32_t index = candidate(token);
      // Invalidates `level`; it is not used again in this iteration.
      levels.push_back({&token.stream, 0, &token, index, index == kNoOrigin ? 0 : index + 1});
      continue;
    }
    bool same = token.origin != kNoOrigin && token.origin == level.expected && token.span == Span::input(token.origin);
    if (same) {
      ++level.expected;
    } else {
      level.index = kNoOrigin;
    }
  }
  std::sort(unchanged_.begin(), unchanged_.end());
}

uint32_t UnchangedGroups::input_index(const TokenTree& group) const {
  auto at = std::lower_bound(unchanged_.begin(), unchanged_.end(), std::make_pair(&group, uint32_t{0}));
  return at != unchanged_.end() && at->first == &group ? at->second : kNoOrigin;
}

}  // namespace pinfut::bridge
