// The rendering that expression, statement and block tests compare by: the
// dump with the two most common leaves shortened, so that precedence reads
// at a glance: a path of one identifier prints as the identifier, a literal
// as its text: `(ExprBinary a + (ExprLit 1))` becomes `(ExprBinary a + 1)`.
#ifndef PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_
#define PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_

#include <string>
#include <vector>

#include "syntax/grammar_test_support.h"
#include "syntax/tree.h"

namespace pinfut::grammar_test {

// The identifier token of an ExprPath that is one plain identifier.
inline Element single_ident(const Tree& tree, Element e) {
  if (!tree.is(e, NodeKind::ExprPath) || tree.child_count(e.node()) != 1) return {};
  Element path = tree.child(e.node(), 0);
  if (!path.is_node() || tree.child_count(path.node()) != 1) return {};
  Element segment = tree.child(path.node(), 0);
  if (!segment.is_node() || tree.child_count(segment.node()) != 1) return {};
  return tree.child(segment.node(), 0);
}

// The element a sketch prints in place of `e`: the identifier or literal
// token of the two shortened leaves, `e` itself otherwise.
inline Element sketch_leaf(const Tree& tree, Element e) {
  Element ident = single_ident(tree, e);
  if (ident.valid()) return ident;
  if (tree.is(e, NodeKind::ExprLit) && tree.child_count(e.node()) == 1) return tree.child(e.node(), 0);
  return e;
}

// Walks with an explicit stack, as `dump` does, so that long chains render.
inline std::string sketch(const Tree& tree, Element root) {
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {" )", " }", " ]", " »"};
  struct Pending {
    Element element;
    const char* close;
  };
  std::string out;
  std::vector<Pending> pending{{root, nullptr}};
  while (!pending.empty()) {
    Pending p = pending.back();
    pending.pop_back();
    if (p.close != nullptr) {
      out += p.close;
      continue;
    }
    if (!out.empty()) out += ' ';
    Element e = sketch_leaf(tree, p.element);
    if (e.is_token()) {
      out += to_string(tree.tokens(), e.token());
      continue;
    }
    NodeId node = e.node();
    out += '(';
    out += name_of(tree.kind(node));
    bool delimited = tree.delimited(node);
    int d = delimited ? static_cast<int>(tree.token(tree.group(node)).delimiter) : 0;
    pending.push_back({{}, ")"});
    if (delimited) {
      pending.push_back({{}, kClose[d]});
      out += ' ';
      out += kOpen[d];
    }
    std::span<const Element> children = tree.children(node);
    for (size_t i = children.size(); i-- > 0;) pending.push_back({children[i], nullptr});
  }
  return out;
}

}  // namespace pinfut::grammar_test

#endif  // PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_
