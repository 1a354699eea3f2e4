// Runs the attribute over a whole lexed file, as the compiler would: every
// item carrying `#[pinfut]`, `#[pinfut(...)]`, `#[pinfut::pinfut]` or
// `#[pinfut::pinfut(...)]`, at the top level or in inline `mod name { ... }`
// blocks at any depth, is replaced by the entry's output for it. Only the
// first such attribute of an item is taken; the output is not scanned again.
#ifndef PINFUT_TOOLS_SUPPORT_EXPAND_FILE_H_
#define PINFUT_TOOLS_SUPPORT_EXPAND_FILE_H_

#include <functional>
#include <vector>

#include "token/token.h"

namespace pinfut::tools {

// The macro entry's contract (that of `pinfut::pinfut`): `args` and `item`
// are ranges of `tokens`; the replacement is appended to it and its range
// returned.
using MacroEntry = std::function<TokenRange(TokenBuffer& tokens, TokenRange args, TokenRange item)>;

// `pinfut::pinfut` itself, as a MacroEntry.
TokenRange attribute_entry(TokenBuffer& tokens, TokenRange args, TokenRange item);

// One call of the entry. The ranges are of the buffer the file was expanded
// in.
struct Expansion {
  // The span of the removed attribute's `#`; it stands for the call site.
  Span attribute;
  TokenRange args;
  // The item without the attribute: a copy of its other tokens.
  TokenRange input;
  TokenRange output;
};

struct ExpandedFile {
  // The file with every annotated item replaced by its expansion.
  TokenRange tokens;
  // In source order; outer expansions never contain inner ones, because the
  // items inside an annotated item reach the entry unexpanded.
  std::vector<Expansion> expansions;
};

// Expands `file`, a range of `tokens`, appending every input, output and
// finally the expanded file to `tokens`. The tokens keep their spans, so
// positions stay those of the lexed file. Any nesting depth is walked
// without recursion.
ExpandedFile expand_file(TokenBuffer& tokens, TokenRange file, const MacroEntry& entry);

// One past the last token of the item that starts at `rest.begin` (its first
// outer attribute or its first token); `rest` runs to the end of the list of
// items it is in. An inline module ends after its body; any other item is
// what the grammar's item parser reads there; where it reads none (the tokens are no item it knows, or nest past its
// depth), a token rule takes over: the item ends at its first `;` or after
// its first brace group (and a `;` right after it), a `const` or `static`
// item only at its `;`. Never less than `tokens.next(rest.begin)` when `rest`
// is not empty. `tokens` is only read (the parser's tree is built over it).
uint32_t item_end(TokenBuffer& tokens, TokenRange rest);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_EXPAND_FILE_H_
