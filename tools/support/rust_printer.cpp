#include "support/rust_printer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pinfut::tools {
namespace rust_printer_detail {

// The printer works on a flat sequence: every token, with a group's
// delimiters as atoms of their own and invisible groups dissolved, so that
// each spacing decision looks only at its neighbours.
enum class AtomKind : uint8_t { Word, Punct, Open, Close };

struct Atom {
  AtomKind kind = AtomKind::Word;
  const Token* token = nullptr;      // Open and Close: the group
  bool multiline = false;            // Open/Close of a brace group laid out over lines
  bool tight = false;                // Open/Close of a use tree's braces, `a::{b, c}`
  bool repetition = false;           // Open/Close of a macro repetition `$(...)`
  bool attribute = false;            // Close of an attribute's brackets
  bool lifetime = false;             // the `'` starting a lifetime
  int32_t op = -1;                   // Punct: index into the operator table
  std::string_view text = {};        // Word: the identifier or literal
};

// An operator: one or more punctuation atoms read together the way Rust's
// grammar reads them, e.g. `::<` is `::` then `<`.
struct Operator {
  std::string text;
  uint32_t first = 0;  // first atom
  uint32_t last = 0;   // last atom
  bool prefix = false;        // unary `&` `&&` `*` `-` `!` `?` `~` `@`, or `$`
  bool generic_open = false;
  bool generic_close = false;
  bool closure_open = false;
  bool closure_close = false;
  bool macro_bang = false;
  bool keeps_line = false;    // a `,` of generics, a `where` clause or closure parameters
};

constexpr std::array<std::string_view, 4> kThreeCharOps = {"<<=", ">>=", "...", "..="};
constexpr std::array<std::string_view, 20> kTwoCharOps = {
    "::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", "+=",
    "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<<", ">>", ".."};

// Keywords that never act as a name for spacing purposes: `f (x)` after them,
// and a `-` or `&` after them starts an operand. `self`, `Self`, `super`,
// `crate` behave as names.
constexpr std::array<Keyword, 31> kKeywords = {
    Keyword::As,     Keyword::Async, Keyword::Break, Keyword::Const,  Keyword::Continue, Keyword::Dyn,
    Keyword::Else,   Keyword::Enum,  Keyword::Extern, Keyword::Fn,    Keyword::For,      Keyword::If,
    Keyword::Impl,   Keyword::In,    Keyword::Let,   Keyword::Loop,   Keyword::Match,    Keyword::Mod,
    Keyword::Move,   Keyword::Mut,   Keyword::Pub,   Keyword::Ref,    Keyword::Return,   Keyword::Static,
    Keyword::Struct, Keyword::Trait, Keyword::Type,  Keyword::Unsafe, Keyword::Use,      Keyword::Where,
    Keyword::While};

template <class T, size_t N>
bool rp_contains(const std::array<T, N>& set, T x) {
  for (T y : set) {
    if (y == x) return true;
  }
  return false;
}

bool rp_is_keyword(const Atom& a) {
  return a.kind == AtomKind::Word && a.token->is_ident() && a.token->keyword != Keyword::None &&
         rp_contains(kKeywords, a.token->keyword);
}
bool rp_is_keyword(const Atom& a, Keyword kw) { return a.kind == AtomKind::Word && a.token->is(kw); }
bool rp_is_name(const Atom& a) {
  return a.kind == AtomKind::Word && a.token->is_ident() && !rp_is_keyword(a);
}
bool rp_is_literal(const Atom& a) { return a.kind == AtomKind::Word && a.token->is_literal(); }
bool rp_is_punct(const Atom& a, char c) { return a.kind == AtomKind::Punct && a.token->punct == c; }
bool rp_is_joint(const Atom& a) {
  return a.kind == AtomKind::Punct && a.token->spacing == Spacing::Joint;
}
bool rp_is_brace(const Atom& a) { return a.token->delimiter == Delimiter::Brace; }

// Items, statements and attributes at the top of a brace group put it on
// several lines; invisible groups inside it count as their content.
bool rp_brace_breaks(const TokenBuffer& tokens, TokenId brace) {
  // The ends of the invisible groups entered, innermost last.
  std::vector<uint32_t> invisible;
  TokenRange content = tokens.content(brace);
  for (uint32_t i = content.begin; i < content.end;) {
    while (!invisible.empty() && invisible.back() <= i) invisible.pop_back();
    const uint32_t level_end = invisible.empty() ? content.end : invisible.back();
    const Token& t = tokens.at(i);
    if (t.is_punct(';') || t.is_group(Delimiter::Brace)) return true;
    if (t.is_punct('#') && i + 1 < level_end && tokens.at(i + 1).is_group(Delimiter::Bracket)) return true;
    if (t.is_group(Delimiter::None)) {
      invisible.push_back(t.end);
      ++i;
    } else {
      i = t.end;
    }
  }
  return false;
}

class Printer {
 public:
  Printer(const TokenBuffer& tokens, TokenRange range) {
    flatten(tokens, range);
    find_operators();
    classify_operators();
  }

  std::string print();

 private:
  enum class Gap : uint8_t { None, Space, Newline };

  void flatten(const TokenBuffer& tokens, TokenRange range);
  void find_operators();
  void classify_operators();
  bool in_prefix_position(uint32_t first) const;
  bool is_generic_open(uint32_t first) const;
  Gap gap(size_t i, bool breaking_context) const;
  bool needs_space(size_t i) const;
  bool wants_space(size_t i) const;
  bool ends_line(size_t i) const;
  const Operator* op_of(const Atom& a) const {
    return a.kind == AtomKind::Punct && a.op >= 0 ? &ops_[static_cast<size_t>(a.op)] : nullptr;
  }

  std::vector<Atom> atoms_;
  std::vector<Operator> ops_;
};

// The tokens are already in order; a visible group's closing atom is added
// once its content is, from a stack of the open ones.
void Printer::flatten(const TokenBuffer& tokens, TokenRange range) {
  std::vector<Atom> closes;
  for (uint32_t i = range.begin;; ++i) {
    while (!closes.empty() && closes.back().token->end <= i) {
      atoms_.push_back(closes.back());
      closes.pop_back();
    }
    if (i >= range.end) break;
    const Token& t = tokens.at(i);
    switch (t.kind) {
      case TokenKind::Ident:
      case TokenKind::Literal:
        atoms_.push_back(Atom{.kind = AtomKind::Word, .token = &t, .text = tokens.text(t)});
        break;
      case TokenKind::Punct:
        atoms_.push_back(Atom{.kind = AtomKind::Punct, .token = &t});
        break;
      case TokenKind::Group: {
        if (t.delimiter == Delimiter::None) break;
        bool multiline = t.delimiter == Delimiter::Brace && rp_brace_breaks(tokens, TokenId{i});
        size_t n = atoms_.size();
        bool attribute = t.delimiter == Delimiter::Bracket && n > 0 &&
                         (rp_is_punct(atoms_[n - 1], '#') ||
                          (rp_is_punct(atoms_[n - 1], '!') && n > 1 && rp_is_punct(atoms_[n - 2], '#')));
        bool tight = t.delimiter == Delimiter::Brace && n > 1 && rp_is_punct(atoms_[n - 1], ':') &&
                     rp_is_joint(atoms_[n - 2]) && rp_is_punct(atoms_[n - 2], ':');
        bool repetition = t.delimiter == Delimiter::Parenthesis && n > 0 && rp_is_punct(atoms_[n - 1], '$');
        Atom open{.kind = AtomKind::Open, .token = &t, .multiline = multiline, .tight = tight, .repetition = repetition};
        atoms_.push_back(open);
        open.kind = AtomKind::Close;
        open.attribute = attribute;
        closes.push_back(open);
        break;
      }
    }
  }
}

// Splits each chain of joint punctuation into operators by longest match.
// The `'` of a lifetime belongs to the lifetime, not to a chain.
void Printer::find_operators() {
  for (size_t i = 0; i + 1 < atoms_.size(); ++i) {
    if (rp_is_punct(atoms_[i], '\'') && atoms_[i + 1].kind == AtomKind::Word &&
        atoms_[i + 1].token->is_ident()) {
      atoms_[i].lifetime = true;
    }
  }
  size_t i = 0;
  while (i < atoms_.size()) {
    if (atoms_[i].kind != AtomKind::Punct || atoms_[i].lifetime) {
      ++i;
      continue;
    }
    std::string chain;
    size_t end = i;
    while (end < atoms_.size() && atoms_[end].kind == AtomKind::Punct && !atoms_[end].lifetime) {
      chain += atoms_[end].token->punct;
      bool joint = rp_is_joint(atoms_[end]);
      ++end;
      if (!joint) break;
    }
    size_t pos = 0;
    while (pos < chain.size()) {
      std::string_view rest = std::string_view(chain).substr(pos);
      size_t len = 1;
      if (rest.size() >= 3 && rp_contains(kThreeCharOps, rest.substr(0, 3))) {
        len = 3;
      } else if (rest.size() >= 2 && rp_contains(kTwoCharOps, rest.substr(0, 2))) {
        len = 2;
      }
      Operator op;
      op.text = rest.substr(0, len);
      op.first = static_cast<uint32_t>(i + pos);
      op.last = static_cast<uint32_t>(i + pos + len - 1);
      for (size_t k = op.first; k <= op.last; ++k) atoms_[k].op = static_cast<int32_t>(ops_.size());
      ops_.push_back(op);
      pos += len;
    }
    i = end;
  }
}

// An operand may start here: after nothing, an opening delimiter, an operator,
// a keyword or a block.
bool Printer::in_prefix_position(uint32_t first) const {
  if (first == 0) return true;
  const Atom& p = atoms_[first - 1];
  switch (p.kind) {
    case AtomKind::Open:
      return true;
    case AtomKind::Punct: {
      const Operator* op = op_of(p);
      return op == nullptr || !op->generic_close;
    }
    case AtomKind::Close:
      return rp_is_brace(p);
    case AtomKind::Word:
      return rp_is_keyword(p);
  }
  return false;
}

bool Printer::is_generic_open(uint32_t first) const {
  if (in_prefix_position(first)) return true;  // `<T as Trait>::f`
  const Atom& p = atoms_[first - 1];
  if (const Operator* op = op_of(p)) return op->text == "::";
  if (p.kind != AtomKind::Word || !p.token->is_ident()) return false;
  if (rp_is_keyword(p, Keyword::Impl) || rp_is_keyword(p, Keyword::For)) return true;
  if (rp_is_keyword(p)) return false;
  if (!p.text.empty() && p.text[0] >= 'A' && p.text[0] <= 'Z') return true;
  if (first < 2) return false;
  const Atom& pp = atoms_[first - 2];
  for (Keyword kw : {Keyword::Fn, Keyword::Struct, Keyword::Enum, Keyword::Union, Keyword::Trait, Keyword::Type}) {
    if (rp_is_keyword(pp, kw)) return true;
  }
  return false;
}

// Marks generic angle brackets, closure bars, macro bangs and prefix
// operators. Angle and closure state is kept per group.
void Printer::classify_operators() {
  struct Level {
    int angles = 0;
    bool in_closure_params = false;
    bool in_where = false;
  };
  std::vector<Level> levels(1);
  size_t next_op = 0;
  for (size_t i = 0; i < atoms_.size(); ++i) {
    const Atom& a = atoms_[i];
    if (rp_is_keyword(a, Keyword::Where)) levels.back().in_where = true;
    if (a.kind == AtomKind::Open && rp_is_brace(a)) levels.back().in_where = false;
    if (a.kind == AtomKind::Open) levels.emplace_back();
    if (a.kind == AtomKind::Close && levels.size() > 1) levels.pop_back();
    if (a.kind != AtomKind::Punct || a.op < 0 || static_cast<size_t>(a.op) != next_op) continue;
    Operator& op = ops_[next_op++];
    Level& level = levels.back();
    bool prefix_position = in_prefix_position(op.first);
    if (op.text == "<" && is_generic_open(op.first)) {
      op.generic_open = true;
      ++level.angles;
    } else if (level.angles > 0 && op.text.find_first_not_of('>') == std::string_view::npos) {
      op.generic_close = true;
      level.angles -= std::min(level.angles, static_cast<int>(op.text.size()));
    } else if (op.text == ";") {
      level.angles = 0;
      level.in_where = false;
    } else if (op.text == ",") {
      op.keeps_line = level.angles > 0 || level.in_where || level.in_closure_params;
    } else if (op.text == "|" && level.in_closure_params) {
      op.closure_close = true;
      level.in_closure_params = false;
    } else if (op.text == "|" && prefix_position) {
      op.closure_open = true;
      level.in_closure_params = true;
    } else if (op.text == "!" && op.first > 0 && rp_is_name(atoms_[op.first - 1])) {
      op.macro_bang = true;
    } else if (op.text == "$") {
      op.prefix = true;
    } else if (prefix_position) {
      for (std::string_view unary : {"&", "&&", "*", "-", "!", "?", "~", "@"}) {
        if (op.text == unary) op.prefix = true;
      }
    }
  }
}

// What the lexer needs to give back the same tokens.
bool Printer::needs_space(size_t i) const {
  const Atom& a = atoms_[i - 1];
  const Atom& b = atoms_[i];
  if (a.kind == AtomKind::Word && b.kind == AtomKind::Word) return true;
  if (a.kind == AtomKind::Word && (rp_is_punct(b, '\'') || rp_is_punct(b, '#'))) return true;
  // `a` is alone here; adjacent punctuation would read as joint, except a
  // `'`, which starts a lifetime or a literal.
  if (a.kind == AtomKind::Punct && b.kind == AtomKind::Punct && !rp_is_punct(b, '\'')) return true;
  if (rp_is_literal(a) && rp_is_punct(b, '.')) {
    // `1.` followed by `.` or a name would lex differently; an integer
    // followed by `.` and anything but a name would lex as a float.
    std::string_view text = a.text;
    if (!text.empty() && text.back() == '.') return true;
    bool integer = !text.empty() && text[0] >= '0' && text[0] <= '9' &&
                   text.find_first_of(".eE") == std::string_view::npos;
    const Operator* op = op_of(b);
    bool name_follows = i + 1 < atoms_.size() && atoms_[i + 1].kind == AtomKind::Word &&
                        atoms_[i + 1].token->is_ident();
    if (integer && op != nullptr && op->text == "." && !name_follows) return true;
  }
  if (rp_is_literal(a) && b.kind == AtomKind::Word) return true;
  return false;
}

// Readability, once the lexer's needs are met.
bool Printer::wants_space(size_t i) const {
  const Atom& a = atoms_[i - 1];
  const Atom& b = atoms_[i];
  if (a.kind == AtomKind::Open) return b.kind != AtomKind::Close && rp_is_brace(a) && !a.tight;
  if (b.kind == AtomKind::Close) return rp_is_brace(b) && !b.tight;
  const Operator* a_op = op_of(a);
  if (a.kind == AtomKind::Close && a.repetition && b.kind == AtomKind::Punct) return false;
  if (b.kind == AtomKind::Open) {
    if (rp_is_brace(b)) return a_op == nullptr || !(a_op->text == "::" || a_op->generic_open);
    if (rp_is_name(a) || rp_is_keyword(a, Keyword::Fn) || rp_is_keyword(a, Keyword::Pub)) return false;
    if (a.kind == AtomKind::Close) return rp_is_brace(a);
    if (a_op != nullptr) {
      return !(a_op->macro_bang || a_op->prefix || a_op->generic_open || a_op->generic_close ||
               a_op->closure_open || a_op->text == "#" || a_op->text == "::");
    }
    return true;
  }
  if (const Operator* b_op = op_of(b)) {
    std::string_view t = b_op->text;
    if (t == "," || t == ";" || t == ":" || b_op->macro_bang || b_op->generic_open ||
        b_op->generic_close || b_op->closure_close) {
      return false;
    }
    if (t[0] == '.') return rp_is_keyword(a);
    if (t == "?") return !(rp_is_name(a) || rp_is_literal(a) || a.kind == AtomKind::Close);
    if (t == "::") return !rp_is_name(a);
  }
  if (a_op != nullptr) {
    std::string_view t = a_op->text;
    if (t[0] == '.' || t == "::" || t == "#") return false;
    if (a_op->prefix || a_op->closure_open || a_op->generic_open) return false;
    // A macro fragment `$name:kind`.
    if (t == ":" && a_op->first >= 2 && rp_is_punct(atoms_[a_op->first - 2], '$')) return false;
  }
  return true;
}

// Inside a brace group laid out over lines: where a line ends.
bool Printer::ends_line(size_t i) const {
  const Atom& a = atoms_[i - 1];
  const Atom& b = atoms_[i];
  if (rp_is_punct(a, ';')) return true;
  if (const Operator* op = op_of(a); op != nullptr && op->text == "," && !op->keeps_line) return true;
  if (a.kind == AtomKind::Close && a.attribute) return true;
  if (a.kind == AtomKind::Close && rp_is_brace(a)) {
    // A block or item ends here unless an operator carries the expression
    // (or the generic arguments) on.
    if (const Operator* op = op_of(b)) {
      if (op->generic_close) return false;
      for (std::string_view cont : {".", "..", "?", ",", ";", "=", "=>", "|", "&&", "||", "==", "!="}) {
        if (op->text == cont) return false;
      }
      return true;
    }
    return !rp_is_keyword(b, Keyword::Else) && !rp_is_keyword(b, Keyword::As);
  }
  return false;
}

Printer::Gap Printer::gap(size_t i, bool breaking_context) const {
  const Atom& a = atoms_[i - 1];
  const Atom& b = atoms_[i];
  if (rp_is_joint(a)) return Gap::None;
  if (a.kind == AtomKind::Open && a.multiline) return Gap::Newline;
  if (b.kind == AtomKind::Close && b.multiline) return Gap::Newline;
  if (breaking_context && ends_line(i)) return Gap::Newline;
  return needs_space(i) || wants_space(i) ? Gap::Space : Gap::None;
}

std::string Printer::print() {
  // The invisible delimiter prints as a space.
  auto open = [](Delimiter d) { return d == Delimiter::None ? ' ' : open_char(d); };
  auto close = [](Delimiter d) { return d == Delimiter::None ? ' ' : close_char(d); };
  std::string out;
  std::vector<bool> breaking = {true};  // per open group; the top level breaks lines
  size_t indent = 0;
  for (size_t i = 0; i < atoms_.size(); ++i) {
    const Atom& a = atoms_[i];
    if (a.kind == AtomKind::Close && a.multiline && indent > 0) --indent;
    if (i > 0) {
      switch (gap(i, breaking.back())) {
        case Gap::None:
          break;
        case Gap::Space:
          out += ' ';
          break;
        case Gap::Newline:
          out += '\n';
          out.append(indent * 4, ' ');
          break;
      }
    }
    switch (a.kind) {
      case AtomKind::Word:
        if (a.token->raw) out += "r#";
        out += a.text;
        break;
      case AtomKind::Punct:
        out += a.token->punct;
        break;
      case AtomKind::Open:
        out += open(a.token->delimiter);
        breaking.push_back(a.multiline);
        if (a.multiline) ++indent;
        break;
      case AtomKind::Close:
        out += close(a.token->delimiter);
        if (breaking.size() > 1) breaking.pop_back();
        break;
    }
  }
  if (!out.empty()) out += '\n';
  return out;
}

}  // namespace rust_printer_detail

std::string print_rust(const TokenBuffer& tokens, TokenRange range) {
  return rust_printer_detail::Printer(tokens, range).print();
}

}  // namespace pinfut::tools
