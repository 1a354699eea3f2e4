#include "bridge/call_site_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "token/chars.h"

namespace pinfut::bridge {
namespace {

bool at_call_site(const Token& token) { return token.span == Span::call_site() && token.origin == kNoOrigin; }

// An identifier the lexer reads back as the same token wherever it stands.
bool plain_ident(const TokenBuffer& tokens, const Token& token) {
  std::string_view text = tokens.text(token);
  if (!token.is_ident() || token.raw || text.empty() || !is_ascii_ident_start(text[0])) return false;
  for (char c : text) {
    if (!is_ascii_ident_continue(c)) return false;
  }
  return true;
}

// Call-site text whose first character is `c`; its text is never empty.
bool text_starts_with(const TokenBuffer& tokens, const Token& token, bool (*c)(char)) {
  return token.is_call_site_text() && c(tokens.text(token)[0]);
}
bool is_joining_char(char c) { return c != '\'' && is_punct_char(c); }

}  // namespace

uint32_t CallSiteRuns::leaf_width(uint32_t i, uint32_t level_end) const {
  const Token& token = tokens_->at(i);
  if (!at_call_site(token)) return 0;
  // Written by the token builder to be text.
  if (token.is_call_site_text()) return 1;
  if (token.is_ident()) return plain_ident(*tokens_, token) ? 1 : 0;
  if (!token.is_punct()) return 0;
  // A leaf's next token at its level is the next position; call-site text
  // next to it reads as its first token would.
  const Token* next = i + 1 < level_end ? &tokens_->at(i + 1) : nullptr;
  if (token.punct == '\'') {
    bool lifetime = token.spacing == Spacing::Joint && next != nullptr && at_call_site(*next) &&
                    (plain_ident(*tokens_, *next) || text_starts_with(*tokens_, *next, is_ascii_ident_start));
    return lifetime ? 2 : 0;
  }
  if (token.spacing == Spacing::Alone) return 1;
  if (!may_be_joint_in_text(token.punct)) return 0;
  // The lexer makes a character joint exactly when punctuation follows it.
  bool joined = next != nullptr && at_call_site(*next) &&
                ((next->is_punct() && next->punct != '\'') || text_starts_with(*tokens_, *next, is_joining_char));
  return joined ? 1 : 0;
}

void CallSiteRuns::write_text(uint32_t start, uint32_t end, std::string& text) const {
  // The groups open around the position being written, by their ends.
  std::vector<uint32_t> open;
  bool space = false;
  for (uint32_t i = start; i < end; ++i) {
    const Token& token = tokens_->at(i);
    if (space) text += ' ';
    if (token.is_group()) {
      text += open_char(token.delimiter);
      space = false;
      open.push_back(i);
    } else if (token.is_punct()) {
      text += token.punct;
      space = token.spacing == Spacing::Alone;
    } else {
      // An identifier or call-site text.
      text += tokens_->text(token);
      space = true;
    }
    while (!open.empty() && tokens_->at(open.back()).end == i + 1) {
      text += close_char(tokens_->at(open.back()).delimiter);
      open.pop_back();
      space = true;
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
    Verdict verdict = at_call_site(group) && group.delimiter != Delimiter::None ? kWhole : kNotWhole;
    bool waits = false;
    while (verdict == kWhole && top.next < group.end) {
      const Token& token = tokens_->at(top.next);
      if (token.is_group()) {
        Verdict nested = whole_[top.next - begin_];
        if (nested == kUndecided) {
          waits = true;
          break;
        }
        if (nested == kNotWhole) verdict = kNotWhole;
        top.next = token.end;
      } else {
        uint32_t width = leaf_width(top.next, group.end);
        if (width == 0) verdict = kNotWhole;
        top.next += width;
      }
    }
    if (waits) {
      uint32_t nested = top.next;
      deciding_.push_back({nested, nested + 1});
      continue;
    }
    whole_[top.group - begin_] = verdict;
    deciding_.pop_back();
  }
}

CallSiteRuns::Run CallSiteRuns::take_at_call_site(uint32_t start, uint32_t level_end) {
  const Token& first = tokens_->at(start);
  // A run may start right after such a start.
  uint32_t second = first.end;
  auto is_bang = [](char c) { return c == '!'; };
  bool next_is_bang = second < level_end && (tokens_->at(second).is_punct('!') ||
                                             text_starts_with(*tokens_, tokens_->at(second), is_bang));
  if (first.is_punct() && would_start_other_source(first.punct, next_is_bang ? '!' : '\0')) return {start, start};

  // Written last, a joint character would be read back alone: the run ends
  // after its last element that is none.
  uint32_t end = start;
  uint32_t count = 0;
  // A group or call-site text makes a run worth writing whatever its count.
  bool dense = false;
  uint32_t good_end = start;
  uint32_t good_count = 0;
  bool good_dense = false;
  while (end < level_end) {
    const Token& token = tokens_->at(end);
    if (token.is_group()) {
      if (!whole_group(end)) break;
      dense = true;
      end = token.end;
      ++count;
    } else {
      uint32_t width = leaf_width(end, level_end);
      if (width == 0) break;
      // A lifetime's name may be call-site text.
      dense = dense || token.is_call_site_text() || (width == 2 && tokens_->at(end + 1).is_call_site_text());
      end += width;
      count += width;
      if (width == 1 && token.spacing == Spacing::Joint && token.is_punct()) continue;
    }
    good_end = end;
    good_count = count;
    good_dense = dense;
  }
  // Any run starting later inside this one would be shorter still.
  if (good_end == start || (good_count < kMinTokens && !good_dense)) return {start, good_end};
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
