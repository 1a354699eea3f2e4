// For rebuilding a range of tokens one token at a time: a group appended for
// a group of the range stays open while its content is rebuilt, and is closed
// once the walk reaches the end of the group it stands for.
//
// The engine rebuilds a range token by token only to open the fragments
// whose grouping means nothing (syntax/fragments.h); the tools, fuzz targets
// and tests that turn one stream into a slightly different one share it.
#ifndef PINFUT_TOKEN_OPEN_COPIES_H_
#define PINFUT_TOKEN_OPEN_COPIES_H_

#include <cstdint>
#include <vector>

#include "token/token.h"

namespace pinfut {

class OpenCopies {
 public:
  explicit OpenCopies(TokenBuffer& to) : to_(&to) {}

  // `copy`, a group of the buffer being built, stands for the group of the
  // range that ends at `original_end`.
  void push(TokenId copy, uint32_t original_end) { open_.push_back({copy, original_end}); }

  // Closes every copy whose original ends at or before `at`: call it before
  // rebuilding token `at`, and with the range's end when done.
  void close_ending_by(uint32_t at) {
    while (!open_.empty() && open_.back().original_end <= at) {
      to_->close_group(open_.back().copy);
      open_.pop_back();
    }
  }

  // Where the level being rebuilt ends: the innermost open original's end, or
  // `outer` at the top.
  uint32_t level_end(uint32_t outer) const { return open_.empty() ? outer : open_.back().original_end; }

 private:
  struct Open {
    TokenId copy;
    uint32_t original_end;
  };
  TokenBuffer* to_;
  std::vector<Open> open_;
};

}  // namespace pinfut

#endif  // PINFUT_TOKEN_OPEN_COPIES_H_
