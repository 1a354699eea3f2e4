#include "quote/quote.h"

#include <utility>

#include "lexer/lexer.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

const TokenStream* find_quote_arg(std::initializer_list<QuoteArg> args, const TokenTree& name) {
  if (!name.is_ident() || name.raw) return nullptr;
  for (const QuoteArg& a : args) {
    if (a.name == name.text) return &a.tokens;
  }
  return nullptr;
}

// Replaces the template's own spans by `span` and fills the holes.
void fill_template(const TokenStream& tmpl, Span span, std::initializer_list<QuoteArg> args, TokenStream& out) {
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const TokenTree& t = tmpl[i];
    if (t.is_punct('#') && i + 1 < tmpl.size()) {
      const TokenTree& next = tmpl[i + 1];
      if (next.is_punct('#')) {
        TokenTree hash = next;
        hash.span = span;
        out.push_back(std::move(hash));
        ++i;
        continue;
      }
      if (const TokenStream* bound = find_quote_arg(args, next)) {
        out.insert(out.end(), bound->begin(), bound->end());
        ++i;
        continue;
      }
    }
    if (t.is_group()) {
      TokenStream inner;
      fill_template(t.stream, span, args, inner);
      out.push_back(TokenTree::group(t.delimiter, std::move(inner), span));
      continue;
    }
    TokenTree copy = t;
    copy.span = span;
    copy.origin = kNoOrigin;
    out.push_back(std::move(copy));
  }
}

}  // namespace

void quote_into(TokenStream& out, std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args) {
  LexedSource lexed = lex(tmpl);
  fill_template(lexed.tokens, span, args, out);
}

TokenStream quote(std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, tmpl, span, args);
  return out;
}

TokenStream tokens_of(const Node& node) { return print(node); }

TokenStream tokens_of(TokenTree token) {
  TokenStream out;
  out.push_back(std::move(token));
  return out;
}

}  // namespace pinfut
