// The token builder: token streams from readable Rust templates.
//
//   quote("let #name = #value;", span, {{"name", name_tokens}, {"value", v}})
//
// A template is fixed text in the engine, written in the lexer's token
// language restricted to ASCII identifiers, punctuation (lifetimes included)
// and groups; it is read straight into tokens on every call, with the
// lexer's spacing. Its tokens take the builder's `span`; `#name` holes are
// replaced by the bound tokens, which keep their own spans. `##` stands for
// a literal `#` (needed for the `#` of an attribute written in a template).
// An unbound hole is a programming error and yields the `#name` tokens
// unchanged, so tests catch it.
#ifndef PINFUT_QUOTE_QUOTE_H_
#define PINFUT_QUOTE_QUOTE_H_

#include <initializer_list>
#include <string_view>

#include "syntax/node.h"
#include "token/token.h"

namespace pinfut {

struct QuoteArg {
  std::string_view name;
  // The last use of the hole in the template takes these tokens instead of
  // copying them (arguments are temporaries of the call, held in a const
  // initializer list, hence `mutable`).
  mutable TokenStream tokens;
  // Uses of the hole left in the template, counted when reading starts.
  mutable size_t uses_left = 0;
};

// Appends the tokens of `tmpl` to `out`.
void quote_into(TokenStream& out, std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args = {});
TokenStream quote(std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args = {});

// Appends `tokens` to `node` as leaves, growing its children once.
void push_leaves(Node& node, TokenStream&& tokens);

// Tokens of a single generated identifier, or of a node, for binding.
TokenStream tokens_of(const Node& node);
TokenStream tokens_of(TokenTree token);

}  // namespace pinfut

#endif  // PINFUT_QUOTE_QUOTE_H_
