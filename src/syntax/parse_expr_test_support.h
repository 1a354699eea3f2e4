// The rendering that expression, statement and block tests compare by: the
// dump with the two most common leaves shortened, so that precedence reads
// at a glance: a path of one identifier prints as the identifier, a literal
// as its text: `(ExprBinary a + (ExprLit 1))` becomes `(ExprBinary a + 1)`.
#ifndef PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_
#define PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_

#include <string>

#include "syntax/dump.h"
#include "syntax/grammar_test_support.h"
#include "syntax/node.h"

namespace pinfut::grammar_test {

inline const Node* single_ident(const Node& e) {
  if (!e.is(NodeKind::ExprPath) || e.children.size() != 1) return nullptr;
  const Node& path = e.children[0];
  if (path.children.size() != 1 || path.children[0].children.size() != 1) return nullptr;
  return &path.children[0].children[0];
}

inline std::string sketch(const Node& node) {
  if (const Node* ident = single_ident(node)) return dump(*ident);
  if (node.is(NodeKind::ExprLit) && node.children.size() == 1) return dump(node.children[0]);
  if (node.is_token()) return dump(node);
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {")", "}", "]", "»"};
  std::string out = "(" + std::string(name_of(node.kind));
  if (node.delimited) out += std::string(" ") + kOpen[static_cast<int>(node.delimiter)];
  for (const Node& child : node.children) out += " " + sketch(child);
  if (node.delimited) out += std::string(" ") + kClose[static_cast<int>(node.delimiter)];
  return out + ")";
}

}  // namespace pinfut::grammar_test

#endif  // PINFUT_SYNTAX_PARSE_EXPR_TEST_SUPPORT_H_
