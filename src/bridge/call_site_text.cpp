#include "bridge/call_site_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bridge/call_site_text_rules.h"

namespace pinfut::bridge {
namespace {

bool at_call_site(const Token& token) { return token.span == Span::call_site() && token.origin == kNoOrigin; }

// An identifier the lexer reads back as the same token wherever it stands.
bool plain_ident(const TokenBuffer& tokens, const Token& token) {
  return token.is_ident() && !token.raw && is_text_word(tokens.text(token));
}

}  // namespace

CallSiteRuns::CallSiteRuns(const TokenBuffer& tokens, TokenRange output, std::span<const PrintedRun> fixed)
    : tokens_(&tokens), begin_(output.begin), fixed_(fixed), marks_(output.size(), kUndecided) {
  for (const PrintedRun& run : fixed) {
    if (run.range.begin >= output.begin && run.range.end <= output.end && !run.range.empty()) {
      marks_[run.range.begin - begin_] |= kFixedStart;
    }
  }
}

const PrintedRun* CallSiteRuns::find_fixed(uint32_t i) const {
  // The encoder asks in the order of positions, mostly for the run last
  // found or the next one.
  if (last_found_ < fixed_.size() && fixed_[last_found_].range.begin == i) return &fixed_[last_found_];
  if (last_found_ + 1 < fixed_.size() && fixed_[last_found_ + 1].range.begin == i) return &fixed_[++last_found_];
  size_t low = 0;
  size_t high = fixed_.size();
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (fixed_[middle].range.begin < i) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  last_found_ = low;
  return &fixed_[low];
}

uint32_t CallSiteRuns::leaf_width(uint32_t i, uint32_t level_end) const {
  // Written by the token builder to be text.
  if (const PrintedRun* fixed = fixed_at(i)) return fixed->range.size();
  const Token& token = tokens_->at(i);
  if (!at_call_site(token)) return 0;
  if (token.is_ident()) return plain_ident(*tokens_, token) ? 1 : 0;
  if (!token.is_punct()) return 0;
  // A leaf's next token at its level is the next position.
  const Token* next = i + 1 < level_end ? &tokens_->at(i + 1) : nullptr;
  if (token.punct == '\'') {
    bool lifetime =
        token.spacing == Spacing::Joint && next != nullptr && at_call_site(*next) && plain_ident(*tokens_, *next);
    return lifetime ? 2 : 0;
  }
  if (token.spacing == Spacing::Alone) return 1;
  if (!may_be_joint_in_text(token.punct)) return 0;
  // The lexer makes a character joint exactly when punctuation follows it.
  bool joined = next != nullptr && at_call_site(*next) && next->is_punct() && joins_previous(next->punct);
  return joined ? 1 : 0;
}

void CallSiteRuns::write_text(uint32_t start, uint32_t end, std::string& text) const {
  // The groups open around the position being written, by their ends.
  std::vector<uint32_t> open;
  bool space = false;
  for (uint32_t i = start; i < end; ++i) {
    const Token& token = tokens_->at(i);
    if (space) text += kTextSpaceChars[0];
    if (const PrintedRun* fixed = fixed_at(i)) {
      // Its tokens end with a word, an alone character or a group.
      text += fixed->text;
      space = space_after(TextPiece::Word);
      i = fixed->range.end - 1;
    } else if (token.is_group()) {
      text += open_char(token.delimiter);
      space = space_after(TextPiece::Open);
      open.push_back(i);
    } else if (token.is_punct()) {
      text += token.punct;
      space = space_after(token.spacing == Spacing::Alone ? TextPiece::AlonePunct : TextPiece::JointPunct);
    } else {
      text += tokens_->text(token);
      space = space_after(TextPiece::Word);
    }
    while (!open.empty() && tokens_->at(open.back()).end == i + 1) {
      text += close_char(tokens_->at(open.back()).delimiter);
      open.pop_back();
      space = space_after(TextPiece::Close);
    }
  }
}

void CallSiteRuns::decide(uint32_t position) {
  // A group is whole when it is at the call site, visibly delimited, and
  // every token inside is expressible, nested groups whole. A nested group
  // not yet decided is decided first, on top of the stack.
  deciding_.assign(1, {position, position + 1});
  while (!deciding_.empty()) {
    Deciding& top = deciding_.back();
    const Token& group = tokens_->at(top.group);
    Verdict result = at_call_site(group) && group.delimiter != Delimiter::None ? kWhole : kNotWhole;
    bool waits = false;
    while (result == kWhole && top.next < group.end) {
      const Token& token = tokens_->at(top.next);
      if (const PrintedRun* fixed = fixed_at(top.next)) {
        top.next = fixed->range.end;
      } else if (token.is_group()) {
        Verdict nested = verdict(top.next);
        if (nested == kUndecided) {
          waits = true;
          break;
        }
        if (nested == kNotWhole) result = kNotWhole;
        top.next = token.end;
      } else {
        uint32_t width = leaf_width(top.next, group.end);
        if (width == 0) result = kNotWhole;
        top.next += width;
      }
    }
    if (waits) {
      uint32_t nested = top.next;
      deciding_.push_back({nested, nested + 1});
      continue;
    }
    set_verdict(top.group, result);
    deciding_.pop_back();
  }
}

CallSiteRuns::Run CallSiteRuns::take_at_call_site(uint32_t start, uint32_t level_end) {
  const Token& first = tokens_->at(start);
  // A run may start right after such a start.
  uint32_t second = first.end;
  char next = second < level_end && tokens_->at(second).is_punct() ? tokens_->at(second).punct : '\0';
  if (first.is_punct() && refused_text_start(first.punct, next)) return {start, start};

  // Written last, a joint character would be read back alone: the run ends
  // after its last element that is none.
  uint32_t end = start;
  uint32_t count = 0;
  // A group makes a run worth writing whatever its count.
  bool dense = false;
  uint32_t good_end = start;
  uint32_t good_count = 0;
  bool good_dense = false;
  while (end < level_end) {
    const Token& token = tokens_->at(end);
    if (const PrintedRun* fixed = fixed_at(end)) {
      // Counted as its tokens would be.
      dense = dense || fixed->has_group;
      count += fixed->top_level;
      end = fixed->range.end;
    } else if (token.is_group()) {
      if (!whole_group(end)) break;
      dense = true;
      end = token.end;
      ++count;
    } else {
      uint32_t width = leaf_width(end, level_end);
      if (width == 0) break;
      end += width;
      count += width;
      if (width == 1 && token.spacing == Spacing::Joint && token.is_punct()) continue;
    }
    good_end = end;
    good_count = count;
    good_dense = dense;
  }
  // Any run starting later inside this one would be shorter still.
  if (good_end == start || (good_count < kMinTextTokens && !good_dense)) return {start, good_end};
  return {good_end, start};
}

namespace {

constexpr uint32_t kEmptySlot = UINT32_MAX;

// Eight bytes a step: the texts are the generated runs, a few hundred bytes
// each, hashed once for every run written. Only the numbering in the order
// written reaches the output, never the hash.
uint64_t hash_text(std::string_view text) {
  constexpr uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  uint64_t hash = text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  }
  uint64_t tail = 0;
  if (i < text.size()) std::memcpy(&tail, text.data() + i, text.size() - i);
  hash = (hash ^ tail) * kMultiplier;
  // The table takes the low bits.
  return hash ^ (hash >> 29);
}

}  // namespace

FragmentTable::Entry FragmentTable::intern(std::string_view text) {
  // At most half full, so that probe sequences stay short.
  if (2 * (texts_.size() + 1) > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  uint64_t hash = hash_text(text);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t slot = slots_[i];
    if (slot == kEmptySlot) {
      auto id = static_cast<uint32_t>(texts_.size());
      slots_[i] = id;
      texts_.push_back({storage_.size(), text.size(), hash});
      storage_ += text;
      return {id, true};
    }
    const Stored& stored = texts_[slot];
    if (stored.hash == hash && text_of(stored) == text) return {slot, false};
  }
}

void FragmentTable::grow() {
  std::vector<uint32_t> slots(std::max<size_t>(64, 2 * slots_.size()), kEmptySlot);
  size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < texts_.size(); ++id) {
    size_t i = texts_[id].hash & mask;
    while (slots[i] != kEmptySlot) i = (i + 1) & mask;
    slots[i] = id;
  }
  slots_ = std::move(slots);
}

}  // namespace pinfut::bridge
