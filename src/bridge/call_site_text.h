// Generated tokens at the call site are most of an expansion: the attributes,
// the future's type, the statements around a body. The Rust layer rebuilds a
// run of them from its source text with a single call into the compiler,
// and a run it has rebuilt before by copying a handle, instead of calling a
// constructor per token. This file finds such runs and writes their text.
//
// The text is written so that the compiler's lexer gives back exactly the
// same tokens: every token is an ASCII identifier (not raw), a punctuation
// character, a lifetime or a group with a visible delimiter, all at the call
// site; a joint punctuation character is written right before the next one,
// and a lifetime's `'` right before its name. Tokens that text cannot express
// that way (literals, raw identifiers, invisible groups, a joint character
// before anything but punctuation, `/` written before `/` or `*`) end a run.
// Call-site text tokens (`Token::is_call_site_text`), the token builder's
// fixed text, are written that way already: a run takes each as one leaf,
// whose text is copied in, and reads what stands next to it by its first
// character.
#ifndef PINFUT_BRIDGE_CALL_SITE_TEXT_H_
#define PINFUT_BRIDGE_CALL_SITE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "token/token.h"

namespace pinfut::bridge {

class CallSiteRuns {
 public:
  // Runs of fewer tokens than this, and neither a group nor call-site text,
  // are not worth a call into the compiler.
  static constexpr size_t kMinTokens = kMinCallSiteTextTokens;

  // Runs in `output`, a range of `tokens`, which must outlive this object.
  // Whether a group can be written as text as a whole is decided when a
  // run first meets it, once: most groups of an output are input groups,
  // which no run meets.
  CallSiteRuns(const TokenBuffer& tokens, TokenRange output)
      : tokens_(&tokens), begin_(output.begin), whole_(output.size(), kUndecided) {}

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

  // The text of the run worth writing from `start` to `end`: a call-site
  // text token's own when the run is that token alone, else written into
  // `scratch`.
  std::string_view text(uint32_t start, uint32_t end, std::string& scratch) const {
    const Token& first = tokens_->at(start);
    if (end == start + 1 && first.is_call_site_text()) return tokens_->text(first);
    scratch.clear();
    write_text(start, end, scratch);
    return scratch;
  }

 private:
  Run take_at_call_site(uint32_t start, uint32_t level_end);

  enum Verdict : uint8_t { kUndecided, kWhole, kNotWhole };
  bool whole_group(uint32_t position) {
    if (whole_[position - begin_] == kUndecided) decide(position);
    return whole_[position - begin_] == kWhole;
  }
  // Decides the group at `position` and the groups inside it that it takes
  // to.
  void decide(uint32_t position);
  // How many positions from `i` on are written as one piece of text (a
  // lifetime's quote and name are one piece), or 0 when the token at `i`
  // is not a leaf text can express.
  uint32_t leaf_width(uint32_t i, uint32_t level_end) const;
  void write_text(uint32_t start, uint32_t end, std::string& text) const;

  const TokenBuffer* tokens_;
  uint32_t begin_;
  // Per position of the output, for a group: whether it can be written
  // whole.
  std::vector<Verdict> whole_;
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
