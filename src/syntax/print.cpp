#include "syntax/print.h"

namespace pinfut {

void to_tokens(const Node& node, TokenStream& out) {
  if (node.is_token()) {
    out.push_back(node.token);
    return;
  }
  if (node.delimited) {
    TokenStream inner;
    to_tokens(node.children, inner);
    out.push_back(TokenTree::group(node.delimiter, std::move(inner), node.group_span));
    return;
  }
  to_tokens(node.children, out);
}

void to_tokens(const std::vector<Node>& nodes, TokenStream& out) {
  for (const Node& n : nodes) to_tokens(n, out);
}

TokenStream print(const Node& node) {
  TokenStream out;
  to_tokens(node, out);
  return out;
}

}  // namespace pinfut
