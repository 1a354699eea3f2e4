// Runs the attribute over a whole lexed file, as the compiler would: every
// item carrying `#[pinfut]`, `#[pinfut(...)]`, `#[pinfut::pinfut]` or
// `#[pinfut::pinfut(...)]`, at the top level or in inline `mod name { ... }`
// blocks at any depth, is replaced by the entry's output for it. Only the
// first such attribute of an item is taken; the output is not scanned again.
#ifndef PINFUT_TOOLS_SUPPORT_EXPAND_FILE_H_
#define PINFUT_TOOLS_SUPPORT_EXPAND_FILE_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "token/token.h"

namespace pinfut::tools {

// The macro entry's contract: `args` and `input` in, the replacement out.
using MacroEntry = std::function<TokenStream(const TokenStream& args, const TokenStream& input)>;

struct Expansion {
  // The span of the removed attribute's `#`; it stands for the call site.
  Span attribute;
  TokenStream args;
  TokenStream input;
  TokenStream output;
};

struct ExpandedFile {
  // The file with every annotated item replaced by its expansion.
  TokenStream tokens;
  // In source order; outer expansions never contain inner ones, because the
  // items inside an annotated item reach the entry unexpanded.
  std::vector<Expansion> expansions;
};

// The tokens keep their spans, so positions stay those of the lexed file.
ExpandedFile expand_file(const TokenStream& file, const MacroEntry& entry);

// Walking, copying and printing token trees recurse once per nesting level,
// so the tools refuse files nested deeper than this (real code stays far
// below it).
inline constexpr size_t kMaxNesting = 2048;

// The first group (in source order) nested more than `max_depth` groups deep,
// or null. Does not recurse.
const TokenTree* group_nested_deeper_than(const TokenStream& stream, size_t max_depth);

// One past the last token of the item starting at `begin` (its first outer
// attribute or its first token) in `level`, a list of items. Never less than
// `begin + 1` when `begin < level.size()`.
size_t item_end(const TokenStream& level, size_t begin);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_EXPAND_FILE_H_
