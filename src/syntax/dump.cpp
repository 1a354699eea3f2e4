/*
 * Writes the tree depth first from its own stack of pending work instead of by recursion, so deep
 * nesting does not use up the native stack.
 */
#include "syntax/dump.h"

#include <vector>

namespace pinfut {

std::string dump(const Tree& tree, Element root) {
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {" )", " }", " ]", " »"};
  std::string out;
  // What is left to write, last first: an element, or the text that closes
  // a node.
  struct Pending {
    Element element;
    const char* close;
  };
  std::vector<Pending> pending{{root, nullptr}};
  while (!pending.empty()) {
    Pending p = pending.back();
    pending.pop_back();
    if (p.close != nullptr) {
      out += p.close;
      continue;
    }
    if (!out.empty()) out += ' ';
    if (p.element.is_token()) {
      out += to_string(tree.tokens(), p.element.token());
      continue;
    }
    NodeId node = p.element.node();
    out += '(';
    out += name_of(tree.kind(node));
    bool delimited = tree.delimited(node);
    // The delimiter's numeric value indexes both tables, so their order must follow the
    // enumerators.
    int d = delimited ? static_cast<int>(tree.token(tree.group(node)).delimiter) : 0;
    // The last push is written first, so the closers go in before the children, and the children
    // from last to first; a parenthesized `X` holding `a` comes out as `(X ( a ))`.
    pending.push_back({{}, ")"});
    if (delimited) pending.push_back({{}, kClose[d]});
    std::span<const Element> children = tree.children(node);
    for (size_t i = children.size(); i-- > 0;) pending.push_back({children[i], nullptr});
    if (delimited) {
      out += ' ';
      out += kOpen[d];
    }
  }
  return out;
}

}  // namespace pinfut
