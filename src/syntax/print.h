// Printing syntax nodes back to tokens. Lossless: an unchanged parsed node
// prints exactly the tokens it was parsed from, spans and origins included.
#ifndef PINFUT_SYNTAX_PRINT_H_
#define PINFUT_SYNTAX_PRINT_H_

#include <string_view>
#include <vector>

#include "syntax/tree.h"
#include "token/token.h"

namespace pinfut {

// Where a FixedTokens node's tokens were printed, with its text and what
// `StaticTokens` says of its top level.
struct PrintedRun {
  TokenRange range;
  std::string_view text;
  uint32_t top_level = 0;
  bool has_group = false;
};

// Appends the tokens of `root` to the tree's token buffer as one new range
// and returns it: copies of the tokens the tree refers to, groups rebuilt
// around the content of delimited nodes. With `runs`, appends there where
// each FixedTokens node went, in the order printed. Walks with an explicit
// stack.
TokenRange print(Tree& tree, Element root, std::vector<PrintedRun>* runs = nullptr);
// The children of `node` alone, without the node's own group.
TokenRange print_children(Tree& tree, NodeId node);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PRINT_H_
