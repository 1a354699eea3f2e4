// The token builder: syntax from readable Rust templates.
//
//   quote_into(tree, out, "let #name = #value;"_template, span, {{"name", name}, {"value", value}})
//
// A template is fixed text in the engine, written in the lexer's token
// language restricted to ASCII identifiers, punctuation (lifetimes included)
// and groups, read when the engine is compiled (quote/template.h); a call
// replays the reading. Its tokens take the builder's `span`; a group becomes
// a TokenGroup node around what is inside it. At the call site each fixed
// run the reading kept whole is one FixedTokens node instead, printed in one
// copy, whose text the bridge may send for its tokens. `#name` holes are
// replaced by the bound elements (tokens or nodes, which keep their own
// spans; a hole used twice refers to the same elements twice). `##` stands
// for a literal `#` (needed for the `#` of an attribute written in a
// template). An unbound hole is a programming error and yields the `#name`
// tokens, so tests catch it.
#ifndef PINFUT_QUOTE_QUOTE_H_
#define PINFUT_QUOTE_QUOTE_H_

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "quote/template.h"
#include "syntax/tree.h"

namespace pinfut {

struct QuoteArg {
  std::string_view name;
  std::span<const Element> elements;
};

// Appends the elements of `tmpl` to `out`.
void quote_into(Tree& tree, std::vector<Element>& out, const Template& tmpl, Span span,
                std::initializer_list<QuoteArg> args = {});
// A node of `kind` whose children are the elements of `tmpl`.
NodeId quote(Tree& tree, NodeKind kind, const Template& tmpl, Span span, std::initializer_list<QuoteArg> args = {});

}  // namespace pinfut

#endif  // PINFUT_QUOTE_QUOTE_H_
