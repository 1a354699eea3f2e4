#include "quote/quote.h"

#include "token/chars.h"

namespace pinfut {
namespace {

bool quote_is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Reads a template straight into elements, in one pass over its text: the
// template language is the token language of the lexer restricted to ASCII
// identifiers, punctuation, lifetimes and groups, with the same spacing rule
// (a punct is joint exactly when a punct character other than a lifetime's
// `'` follows it at once, and a lifetime's `'` always is). quote_test.cpp
// checks the result against the lexer for every template the engine uses.
class TemplateReader {
 public:
  TemplateReader(Tree& tree, std::string_view text, Span span, std::initializer_list<QuoteArg> args)
      : tree_(&tree), text_(text), span_(span), args_(args) {}

  // Reads elements into `out` up to the end of the text or up to the
  // closing delimiter `close`, which it consumes. Templates nest a few
  // groups deep at most.
  void read(std::vector<Element>& out, char close = 0) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (quote_is_space(c)) {
        ++pos_;
      } else if (c == close) {
        ++pos_;
        return;
      } else if (c == '(' || c == '[' || c == '{') {
        ++pos_;
        group(out, c);
      } else if (is_ascii_ident_start(c)) {
        out.push_back(tree_->add_ident(word(), span_));
      } else if (c == '#') {
        hash(out);
      } else {
        punct(out);
      }
    }
  }

 private:
  void group(std::vector<Element>& out, char open) {
    std::vector<Element> inner;
    read(inner, open == '(' ? ')' : open == '[' ? ']' : '}');
    Delimiter d = open == '(' ? Delimiter::Parenthesis : open == '[' ? Delimiter::Bracket : Delimiter::Brace;
    out.push_back(tree_->add_group(NodeKind::TokenGroup, d, span_, inner));
  }

  std::string_view word() {
    size_t start = pos_;
    while (pos_ < text_.size() && is_ascii_ident_continue(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void punct(std::vector<Element>& out) {
    char c = text_[pos_++];
    // A lifetime's `'` starts a token of its own, never an operator's tail.
    bool joint = c == '\'' || (pos_ < text_.size() && text_[pos_] != '\'' && is_punct_char(text_[pos_]));
    out.push_back(tree_->add_punct(c, span_, joint ? Spacing::Joint : Spacing::Alone));
  }

  // `##` is a literal `#`; `#name` a hole when `name` is bound, else the two
  // tokens as written.
  void hash(std::vector<Element>& out) {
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
        out.insert(out.end(), a.elements.begin(), a.elements.end());
        return;
      }
      pos_ = saved;
    }
    punct(out);
  }

  Tree* tree_;
  std::string_view text_;
  size_t pos_ = 0;
  Span span_;
  std::initializer_list<QuoteArg> args_;
};

}  // namespace

void quote_into(Tree& tree, std::vector<Element>& out, std::string_view tmpl, Span span,
                std::initializer_list<QuoteArg> args) {
  TemplateReader(tree, tmpl, span, args).read(out);
}

NodeId quote(Tree& tree, NodeKind kind, std::string_view tmpl, Span span, std::initializer_list<QuoteArg> args) {
  std::vector<Element> out;
  quote_into(tree, out, tmpl, span, args);
  return tree.add(kind, out);
}

}  // namespace pinfut
