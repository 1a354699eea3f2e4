#include "quote/quote.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "syntax/print.h"
#include "token/chars.h"

namespace pinfut {
namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Reads a template straight into tokens, in one pass over its text: the
// template language is the token language of the lexer restricted to ASCII
// identifiers, punctuation, lifetimes and groups, with the same spacing rule
// (a punct is joint exactly when a punct character other than a lifetime's
// `'` follows it at once, and a lifetime's `'` always is). quote_test.cpp checks the result against the
// lexer for every template the engine uses.
class TemplateReader {
 public:
  TemplateReader(std::string_view text, Span span, std::initializer_list<QuoteArg> args)
      : text_(text), span_(span), args_(args) {
    count_uses();
  }

  // Reads tokens into `out` up to the end of the text or up to the closing
  // delimiter `close`, which it consumes.
  void read(TokenStream& out, char close = 0) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (is_space(c)) {
        ++pos_;
      } else if (c == close) {
        ++pos_;
        return;
      } else if (c == '(' || c == '[' || c == '{') {
        ++pos_;
        TokenStream inner;
        read(inner, c == '(' ? ')' : c == '[' ? ']' : '}');
        Delimiter d = c == '(' ? Delimiter::Parenthesis : c == '[' ? Delimiter::Bracket : Delimiter::Brace;
        TokenTree& group = out.emplace_back();
        group.kind = TokenKind::Group;
        group.delimiter = d;
        group.span = span_;
        group.stream = std::move(inner);
      } else if (is_ascii_ident_start(c)) {
        TokenTree& ident = out.emplace_back();
        ident.kind = TokenKind::Ident;
        ident.span = span_;
        ident.text = word();
      } else if (c == '#') {
        hash(out);
      } else {
        assert(is_punct_char(c) && "templates hold identifiers, punctuation and groups only");
        punct(out);
      }
    }
  }

 private:
  std::string_view word() {
    size_t start = pos_;
    while (pos_ < text_.size() && is_ascii_ident_continue(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void punct(TokenStream& out) {
    char c = text_[pos_++];
    // A lifetime's `'` starts a token of its own, never an operator's tail.
    bool joint = c == '\'' || (pos_ < text_.size() && text_[pos_] != '\'' && is_punct_char(text_[pos_]));
    TokenTree& t = out.emplace_back();
    t.punct = c;
    t.spacing = joint ? Spacing::Joint : Spacing::Alone;
    t.span = span_;
  }

  // `##` is a literal `#`; `#name` a hole when `name` is bound, else the two
  // tokens as written.
  void hash(TokenStream& out) {
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '#') {
      ++pos_;
      return punct(out);
    }
    size_t name_start = pos_ + 1;
    if (name_start < text_.size() && is_ascii_ident_start(text_[name_start])) {
      size_t saved = pos_;
      pos_ = name_start;
      std::string_view name = word();
      for (const QuoteArg& a : args_) {
        if (a.name != name) continue;
        if (--a.uses_left > 0) {
          out.insert(out.end(), a.tokens.begin(), a.tokens.end());
        } else {
          // The last use takes the tokens.
          for (TokenTree& t : a.tokens) out.push_back(std::move(t));
          a.tokens.clear();
        }
        return;
      }
      pos_ = saved;
    }
    punct(out);
  }

  // Counts every hole's uses, so that the last one can take the tokens.
  void count_uses() {
    for (size_t at = text_.find('#'); at != std::string_view::npos; at = text_.find('#', at)) {
      size_t start = at + 1;
      if (start < text_.size() && text_[start] == '#') {
        at = start + 1;
        continue;
      }
      size_t end = start;
      while (end < text_.size() && is_ascii_ident_continue(text_[end])) ++end;
      std::string_view name = text_.substr(start, end - start);
      for (const QuoteArg& a : args_) {
        if (a.name == name) ++a.uses_left;
      }
      at = end;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  Span span_;
  std::initializer_list<QuoteArg> args_;
};

}  // namespace

void quote_into(TokenStream& out, std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args) {
  // Templates average about three characters a token; growing the output
  // once up front saves moving its tokens at every doubling. Growth stays
  // geometric for outputs that many calls append to.
  size_t need = out.size() + tmpl.size() / 3;
  for (const QuoteArg& a : args) need += a.tokens.size();
  if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
  TemplateReader(tmpl, span, args).read(out);
}

TokenStream quote(std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args) {
  TokenStream out;
  quote_into(out, tmpl, span, args);
  return out;
}

void push_leaves(Node& node, TokenStream&& tokens) {
  node.children.reserve(node.children.size() + tokens.size());
  for (TokenTree& t : tokens) node.push(std::move(t));
}

TokenStream tokens_of(const Node& node) { return print(node); }

TokenStream tokens_of(TokenTree token) {
  TokenStream out;
  out.push_back(std::move(token));
  return out;
}

}  // namespace pinfut
