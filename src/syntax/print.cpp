#include "syntax/print.h"

#include <utility>

namespace pinfut {

void to_tokens(const Node& node, TokenStream& out) {
  if (node.is_token()) {
    out.push_back(node.token);
    return;
  }
  if (node.delimited) {
    TokenStream inner;
    inner.reserve(node.children.size());
    to_tokens(node.children, inner);
    out.push_back(TokenTree::group(node.delimiter, std::move(inner), node.group_span));
    return;
  }
  to_tokens(node.children, out);
}

void to_tokens(const std::vector<Node>& nodes, TokenStream& out) {
  for (const Node& n : nodes) to_tokens(n, out);
}

void to_tokens(Node&& node, TokenStream& out) {
  if (node.is_token()) {
    out.push_back(std::move(node.token));
    return;
  }
  if (node.delimited) {
    TokenStream inner;
    inner.reserve(node.children.size());
    to_tokens(std::move(node.children), inner);
    out.push_back(TokenTree::group(node.delimiter, std::move(inner), node.group_span));
    return;
  }
  to_tokens(std::move(node.children), out);
}

void to_tokens(std::vector<Node>&& nodes, TokenStream& out) {
  for (Node& n : nodes) to_tokens(std::move(n), out);
}

TokenStream print(const Node& node) {
  TokenStream out;
  to_tokens(node, out);
  return out;
}

}  // namespace pinfut
