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
  // Runs of fewer tokens than this, and no group, are not worth a call into
  // the compiler.
  static constexpr size_t kMinTokens = 4;

  // Finds, once and without recursion, the groups of `stream` that can be
  // written as text as a whole. `stream` must outlive this object.
  explicit CallSiteRuns(const TokenStream& stream);

  struct Run {
    // Tokens from the start on that form a run worth writing, or 0.
    size_t length = 0;
    // When `length` is 0: tokens from the start on that need no other try,
    // since no run worth writing starts among them.
    size_t skip = 0;
  };

  // The run of `tokens` that starts at `start`; for a run worth writing,
  // `text` is set to its text.
  Run take(const TokenStream& tokens, size_t start, std::string& text) const;

 private:
  bool whole_group(const TokenTree& group) const;

  // Addresses of the groups that can be written whole, sorted.
  std::vector<const TokenTree*> groups_;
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
  void grow();

  std::vector<std::string> texts_;
  // Open addressing over indices into `texts_`; a power of two in size.
  std::vector<uint32_t> slots_;
};

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_CALL_SITE_TEXT_H_
