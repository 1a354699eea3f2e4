#include "quote/quote.h"

#include <string>

#include "token/chars.h"

namespace pinfut {
namespace {

bool quote_is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
char quote_closer(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

// Reads a template straight into elements, in one pass over its text: the
// template language is the token language of the lexer restricted to ASCII
// identifiers, punctuation, lifetimes and groups, with the same spacing rule
// (a punct is joint exactly when a punct character other than a lifetime's
// `'` follows it at once, and a lifetime's `'` always is). quote_test.cpp
// checks the result against the lexer for every template the engine uses.
//
// At the call site, where no token's own span matters, the fixed parts are
// written as call-site text instead (see `Token::is_call_site_text`): each
// longest run of tokens at one level that holds no hole, taking in the
// groups that hold none, becomes one text token. What text cannot hold, and
// what the bridge would not send as text anyway, stays tokens: a run's
// leading `-` or `#` before `!`, its trailing joint characters, a joint `/`,
// a `'` that starts no lifetime, and runs of fewer than
// `kMinCallSiteTextTokens` tokens without a group. So the bridge sends the
// same records it would for the tokens.
class TemplateReader {
 public:
  TemplateReader(Tree& tree, std::string_view text, Span span, std::initializer_list<QuoteArg> args)
      : tree_(&tree), text_(text), span_(span), args_(args), as_text_(span == Span::call_site()) {}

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
      } else if (as_text_ && pos_ >= tokens_until_ && take_text(out, close)) {
        continue;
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
    read(inner, quote_closer(open));
    Delimiter d = open == '(' ? Delimiter::Parenthesis : open == '[' ? Delimiter::Bracket : Delimiter::Brace;
    out.push_back(tree_->add_group(NodeKind::TokenGroup, d, span_, inner));
  }

  size_t word_end(size_t p) const {
    while (p < text_.size() && is_ascii_ident_continue(text_[p])) ++p;
    return p;
  }

  std::string_view word() {
    size_t start = pos_;
    pos_ = word_end(pos_);
    return text_.substr(start, pos_ - start);
  }

  // The lexer's rule, at the position after a punctuation character.
  bool joint_at(size_t p) const { return p < text_.size() && text_[p] != '\'' && is_punct_char(text_[p]); }

  void punct(std::vector<Element>& out) {
    char c = text_[pos_++];
    // A lifetime's `'` starts a token of its own, never an operator's tail.
    bool joint = c == '\'' || joint_at(pos_);
    out.push_back(tree_->add_punct(c, span_, joint ? Spacing::Joint : Spacing::Alone));
  }

  // `#name` with `name` bound, at `p`.
  bool hole_at(size_t p) const {
    size_t name = p + 1;
    if (name >= text_.size() || !is_ascii_ident_start(text_[name])) return false;
    std::string_view word = text_.substr(name, word_end(name) - name);
    for (const QuoteArg& a : args_) {
      if (a.name == word) return true;
    }
    return false;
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

  // How text holds the token starting at a position: `end` is the position
  // after it.
  enum class Piece : uint8_t { Word, Punct, JointPunct, Lifetime, Open, Close, NotText };
  struct Scanned {
    Piece piece;
    size_t end;
    char ch;
  };

  Scanned scan_at(size_t p, char close) const {
    char c = text_[p];
    if (c == close) return {Piece::Close, p + 1, c};
    if (c == '(' || c == '[' || c == '{') return {Piece::Open, p + 1, c};
    if (is_ascii_ident_start(c)) return {Piece::Word, word_end(p), c};
    size_t end = p + 1;
    if (c == '#') {
      if (end < text_.size() && text_[end] == '#') {
        ++end;
      } else if (hole_at(p)) {
        return {Piece::NotText, p, c};
      }
    } else if (c == '\'') {
      bool lifetime = end < text_.size() && is_ascii_ident_start(text_[end]);
      return lifetime ? Scanned{Piece::Lifetime, word_end(end), c} : Scanned{Piece::NotText, p, c};
    } else if (!is_punct_char(c)) {
      return {Piece::NotText, p, c};
    }
    if (!joint_at(end)) return {Piece::Punct, end, c};
    // The bridge writes no joint `/`: `//` and `/*` start comments.
    return c == '/' ? Scanned{Piece::NotText, p, c} : Scanned{Piece::JointPunct, end, c};
  }

  size_t skip_space(size_t p) const {
    while (p < text_.size() && quote_is_space(text_[p])) ++p;
    return p;
  }

  // Appends a leaf to the text, spaced as the bridge spaces tokens.
  void write(const Scanned& t, size_t p, bool& space) {
    if (space) text_buf_ += ' ';
    switch (t.piece) {
      case Piece::Word:
      case Piece::Lifetime:
        text_buf_.append(text_, p, t.end - p);
        space = true;
        break;
      case Piece::Punct:
      case Piece::JointPunct:
        text_buf_ += t.ch;
        space = t.piece == Piece::Punct;
        break;
      case Piece::Open:
      case Piece::Close:
      case Piece::NotText:
        break;
    }
  }

  // Appends the group opening at `p` and all it holds to the text; returns
  // the position after it, or `npos` when it holds what text cannot.
  size_t write_group(size_t p, bool& space) {
    if (space) text_buf_ += ' ';
    const char close = quote_closer(text_[p]);
    text_buf_ += text_[p];
    space = false;
    for (p = skip_space(p + 1); p < text_.size(); p = skip_space(p)) {
      Scanned t = scan_at(p, close);
      switch (t.piece) {
        case Piece::Close:
          text_buf_ += close;
          space = true;
          return t.end;
        case Piece::NotText:
          return std::string::npos;
        case Piece::Open:
          p = write_group(p, space);
          if (p == std::string::npos) return p;
          break;
        case Piece::Word:
        case Piece::Lifetime:
        case Piece::Punct:
        case Piece::JointPunct:
          write(t, p, space);
          p = t.end;
          break;
      }
    }
    return std::string::npos;
  }

  // The longest run text can hold from `start` on, its text in `text_buf_`.
  struct Run {
    // After the last token it may end with (no joint character), with the
    // size of the text up to there, and the tokens and groups up to there.
    size_t end;
    size_t text_size;
    size_t count;
    bool has_group;
    // Where text could hold no more.
    size_t stop;
  };

  // A run starting so would be read as a front matter block or a shebang
  // line.
  bool starts_no_run(const Scanned& t) const {
    if (t.piece != Piece::Punct && t.piece != Piece::JointPunct) return false;
    size_t next = skip_space(t.end);
    return t.ch == '-' || (t.ch == '#' && next < text_.size() && text_[next] == '!');
  }

  Run scan_run(size_t start, char close) {
    text_buf_.clear();
    Run run{start, 0, 0, false, start};
    size_t count = 0;
    bool has_group = false;
    bool space = false;
    size_t p = skip_space(start);
    for (; p < text_.size(); p = skip_space(p)) {
      Scanned t = scan_at(p, close);
      if (t.piece == Piece::Close || t.piece == Piece::NotText || (count == 0 && starts_no_run(t))) break;
      if (t.piece == Piece::Open) {
        size_t mark = text_buf_.size();
        size_t end = write_group(p, space);
        if (end == std::string::npos) {
          text_buf_.resize(mark);
          break;
        }
        p = end;
        ++count;
        has_group = true;
      } else {
        write(t, p, space);
        p = t.end;
        count += t.piece == Piece::Lifetime ? 2 : 1;
        if (t.piece == Piece::JointPunct) continue;
      }
      run = {p, text_buf_.size(), count, has_group, p};
    }
    run.stop = p;
    return run;
  }

  // Writes the run at `pos_` as one text token when it is worth one.
  // Either way the tokens up to where text could hold no more are not
  // tried again: no run worth writing starts among them.
  bool take_text(std::vector<Element>& out, char close) {
    Run run = scan_run(pos_, close);
    tokens_until_ = run.stop;
    if (run.count < kMinCallSiteTextTokens && !run.has_group) return false;
    out.push_back(tree_->tokens().add_call_site_text(std::string_view(text_buf_).substr(0, run.text_size)));
    pos_ = run.end;
    return true;
  }

  Tree* tree_;
  std::string_view text_;
  size_t pos_ = 0;
  Span span_;
  std::initializer_list<QuoteArg> args_;
  bool as_text_;
  // Before this position the template is read as tokens.
  size_t tokens_until_ = 0;
  std::string text_buf_;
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
