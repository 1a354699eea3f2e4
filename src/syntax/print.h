// Printing syntax nodes back to tokens. Lossless: an unchanged parsed node
// prints exactly the tokens it was parsed from, spans and origins included.
#ifndef PINFUT_SYNTAX_PRINT_H_
#define PINFUT_SYNTAX_PRINT_H_

#include "syntax/node.h"
#include "token/token.h"

namespace pinfut {

// Appends the tokens of `node` to `out`.
void to_tokens(const Node& node, TokenStream& out);
// Appends the tokens of the nodes in order.
void to_tokens(const std::vector<Node>& nodes, TokenStream& out);
// The same, moving the tokens out of nodes that are done with: what is left
// of them prints nothing meaningful.
void to_tokens(Node&& node, TokenStream& out);
void to_tokens(std::vector<Node>&& nodes, TokenStream& out);

TokenStream print(const Node& node);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PRINT_H_
