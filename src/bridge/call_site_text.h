// Generated tokens at the call site are most of an expansion: the attributes,
// the future's type, the statements around a body. The Rust layer rebuilds a
// run of them from its source text with a single call into the compiler,
// and a run it has rebuilt before by copying a handle, instead of calling a
// constructor per token. This file finds such runs and writes their text by
// the rules of call_site_text_rules.h.
//
// Tokens that text cannot express (literals, raw identifiers, invisible
// groups, a joint character before anything but punctuation, `/` written
// before punctuation) end a run. The token builder's fixed runs
// (`EncoderHints::fixed_runs`) come with their text already written: a run
// that meets one at its start takes it whole and copies its text, without
// looking at its tokens.
#ifndef PINFUT_BRIDGE_CALL_SITE_TEXT_H_
#define PINFUT_BRIDGE_CALL_SITE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/print.h"
#include "token/token.h"

namespace pinfut::bridge {

class CallSiteRuns {
 public:
  // Runs in `output`, a range of `tokens`, which must outlive this object,
  // as do the texts of `fixed`, the fixed runs printed into it. Whether a
  // group can be written as text as a whole is decided when a run first
  // meets it, once: most groups of an output are input groups, which no run
  // meets.
  CallSiteRuns(const TokenBuffer& tokens, TokenRange output, std::span<const PrintedRun> fixed);

  struct Run {
    // Where a run worth writing ends (the position after it), or `start`.
    uint32_t end = 0;
    // When no run is worth writing: the position before which no other
    // try is needed, since no run worth writing starts in between.
    uint32_t skip_to = 0;
  };

  // The run that starts at position `start` of a level ending at
  // `level_end`.
  Run take(uint32_t start, uint32_t level_end) {
    // Most positions hold input tokens: they are turned away without a call.
    const Token& first = tokens_->at(start);
    if (first.span != Span::call_site() || first.origin != kNoOrigin) return {start, start};
    return take_at_call_site(start, level_end);
  }

  // The text of the run worth writing from `start` to `end`: a fixed run's
  // own when the run is that fixed run alone, else written into `scratch`.
  std::string_view text(uint32_t start, uint32_t end, std::string& scratch) const {
    if (const PrintedRun* fixed = fixed_at(start); fixed != nullptr && fixed->range.end == end) return fixed->text;
    scratch.clear();
    write_text(start, end, scratch);
    return scratch;
  }

 private:
  Run take_at_call_site(uint32_t start, uint32_t level_end);

  // Per position: a group's verdict, and whether a fixed run starts there.
  enum Verdict : uint8_t { kUndecided, kWhole, kNotWhole, kVerdicts = 3 };
  static constexpr uint8_t kFixedStart = 4;
  Verdict verdict(uint32_t position) const { return static_cast<Verdict>(marks_[position - begin_] & kVerdicts); }
  void set_verdict(uint32_t position, Verdict verdict) {
    uint8_t& mark = marks_[position - begin_];
    mark = static_cast<uint8_t>((mark & ~kVerdicts) | verdict);
  }
  bool whole_group(uint32_t position) {
    if (verdict(position) == kUndecided) decide(position);
    return verdict(position) == kWhole;
  }
  // Decides the group at `position` and the groups inside it that it takes
  // to.
  void decide(uint32_t position);
  // How many positions from `i` on are written as one piece of text (a
  // lifetime's quote and name are one piece, a fixed run is one), or 0 when
  // the token at `i` is not a leaf text can express.
  uint32_t leaf_width(uint32_t i, uint32_t level_end) const;
  void write_text(uint32_t start, uint32_t end, std::string& text) const;
  // The fixed run that starts at position `i`, if one does.
  const PrintedRun* fixed_at(uint32_t i) const {
    if ((marks_[i - begin_] & kFixedStart) == 0) return nullptr;
    return find_fixed(i);
  }
  const PrintedRun* find_fixed(uint32_t i) const;

  const TokenBuffer* tokens_;
  uint32_t begin_;
  // In the order printed, which is the order of their positions.
  std::span<const PrintedRun> fixed_;
  mutable size_t last_found_ = 0;
  // Per position of the output: for a group, whether it can be written
  // whole; whether a fixed run starts there.
  std::vector<uint8_t> marks_;
  // The groups being decided, outermost first: the output may nest deeply.
  struct Deciding {
    uint32_t group;
    // The first position inside not yet looked at.
    uint32_t next;
  };
  std::vector<Deciding> deciding_;
};

// The texts of the runs written so far, each numbered in the order written,
// so that a run seen again is sent as its number.
class FragmentTable {
 public:
  struct Entry {
    uint32_t id;
    bool added;
  };

  // The number of `text`, adding it when it is new.
  Entry intern(std::string_view text);

 private:
  // A text kept in `storage_`, with its hash for the table's growth.
  struct Stored {
    size_t begin;
    size_t size;
    uint64_t hash;
  };

  void grow();
  std::string_view text_of(const Stored& stored) const { return {storage_.data() + stored.begin, stored.size}; }

  // All texts one after the other: one growing string, not one allocation
  // per text.
  std::string storage_;
  std::vector<Stored> texts_;
  // Open addressing over indices into `texts_`; a power of two in size.
  std::vector<uint32_t> slots_;
};

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_CALL_SITE_TEXT_H_
