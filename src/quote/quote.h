// The token builder: token streams from readable Rust templates.
//
//   quote("let #name = #value;", span, {{"name", name_tokens}, {"value", v}})
//
// The template is read with the project's own lexer. Its tokens take the
// builder's `span`; `#name` holes are replaced by the bound tokens, which
// keep their own spans. `##` stands for a literal `#` (needed for the `#` of
// an attribute written in a template). An unbound hole is a programming
// error and yields the `#name` tokens unchanged, so tests catch it.
#ifndef PINFUT_QUOTE_QUOTE_H_
#define PINFUT_QUOTE_QUOTE_H_

#include <initializer_list>
#include <string_view>

#include "syntax/node.h"
#include "token/token.h"

namespace pinfut {

struct QuoteArg {
  std::string_view name;
  TokenStream tokens;
};

// Appends the tokens of `tmpl` to `out`. The template must lex cleanly
// (templates are fixed text in the engine).
void quote_into(TokenStream& out, std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args = {});
TokenStream quote(std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args = {});

// Tokens of a single generated identifier, or of a node, for binding.
TokenStream tokens_of(const Node& node);
TokenStream tokens_of(TokenTree token);

}  // namespace pinfut

#endif  // PINFUT_QUOTE_QUOTE_H_
