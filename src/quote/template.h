// A template of the token builder (quote/quote.h), read when the engine is
// compiled: what a call appends is decided once, so that a call only
// replays what was decided.
//
//   "let #name = #value;"_template
//
// The template language is the token language of the lexer restricted to
// ASCII identifiers, punctuation (lifetimes included) and groups, with the
// lexer's spacing (a punct is joint exactly when a punct character other
// than a lifetime's `'` follows it at once, and a lifetime's `'` always is),
// plus `#name` holes and `##` for a literal `#`. A template that is none (an
// unclosed or stray delimiter, a character outside the language) does not
// compile, and the compiler's message names the reason.
//
// Reading gives steps: the tokens in order, groups opened and closed, holes,
// and, for the builder's call-site span, fixed runs. Each longest run of
// tokens at one level that holds no hole, taking in the groups that hold
// none, is also kept whole: as the tokens themselves, ready to be appended
// at the call site in one copy, and as the text the bridge would write for
// them by its rules (bridge/call_site_text_rules.h), which it may send
// instead of writing it. Its step is followed by the steps of its tokens,
// taken instead at any other span. What text cannot hold, and what the
// bridge would send token by token anyway, is left out of runs: a run's
// leading `-` or `#` before `!`, its trailing joint characters, a joint
// `/`, a `'` that starts no lifetime, and runs of fewer than
// `bridge::kMinTextTokens` tokens without a group.
#ifndef PINFUT_QUOTE_TEMPLATE_H_
#define PINFUT_QUOTE_TEMPLATE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "bridge/call_site_text_rules.h"
#include "syntax/tree.h"
#include "token/chars.h"
#include "token/token.h"

namespace pinfut {

// A read template: a view of steps, tokens and text that live as long as
// the program (the `_template` literal's constants).
class Template {
 public:
  enum class Op : uint8_t { Ident, Punct, JointPunct, Open, Close, Hole, Run };

  struct Step {
    Op op = Op::Punct;
    // Punct and JointPunct: the character; Open and Close: the delimiter.
    char ch = 0;
    // Ident and Hole: the name, in the source; Run: its text, in `text`.
    uint16_t begin = 0;
    uint16_t size = 0;
    // Run: the number of steps right after it that stand for its tokens,
    // and its tokens, in `tokens`, with their number at the top level and
    // whether a group is among those.
    uint16_t steps = 0;
    uint16_t token_begin = 0;
    uint16_t token_count = 0;
    uint16_t top_level = 0;
    bool has_group = false;
  };

  constexpr Template(std::string_view source, std::span<const Step> steps, std::span<const Token> tokens,
                     std::string_view text)
      : source_(source), steps_(steps), tokens_(tokens), text_(text) {}

  constexpr std::string_view source() const { return source_; }
  constexpr std::span<const Step> steps() const { return steps_; }
  constexpr std::string_view name(const Step& step) const { return source_.substr(step.begin, step.size); }
  // A run's tokens with its text: at the call site, without origins.
  constexpr StaticTokens fixed(const Step& run) const {
    return {tokens_.subspan(run.token_begin, run.token_count), text_.substr(run.begin, run.size), run.top_level,
            run.has_group};
  }

 private:
  std::string_view source_;
  std::span<const Step> steps_;
  std::span<const Token> tokens_;
  std::string_view text_;
};

namespace template_detail {

// Not constexpr, and never defined: a template whose reading reaches it does
// not compile, and the compiler's message shows the call with its reason.
void malformed_template(const char* why);

// A string literal as a value, so that it can be a template argument.
template <size_t N>
struct Source {
  consteval Source(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
  char chars[N] = {};
};

// Steps, the runs' tokens and text in room of fixed size.
template <size_t MaxSteps, size_t MaxTokens, size_t MaxText>
struct Room {
  Template::Step steps[MaxSteps] = {};
  size_t step_count = 0;
  Token tokens[MaxTokens] = {};
  size_t token_count = 0;
  char text[MaxText] = {};
  size_t text_size = 0;
};

class Reader {
 public:
  template <size_t MaxSteps, size_t MaxTokens, size_t MaxText>
  constexpr Reader(std::string_view source, Room<MaxSteps, MaxTokens, MaxText>& room)
      : src_(source),
        steps_(room.steps),
        max_steps_(MaxSteps),
        step_count_(&room.step_count),
        token_count_(&room.token_count),
        text_(room.text),
        max_text_(MaxText),
        text_size_(&room.text_size) {}

  constexpr void read_all() {
    if (src_.size() > UINT16_MAX) malformed_template("template too long");
    read(0);
  }

 private:
  using Op = Template::Op;
  using Step = Template::Step;

  static constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

  static constexpr bool is_open(char c) { return delimiter_opened_by(c) != Delimiter::None; }
  static constexpr bool is_close(char c) { return delimiter_closed_by(c) != Delimiter::None; }
  static constexpr char closer(char open) { return close_char(delimiter_opened_by(open)); }

  constexpr size_t skip_space(size_t p) const {
    while (p < src_.size() && is_space(src_[p])) ++p;
    return p;
  }
  constexpr size_t word_end(size_t p) const {
    while (p < src_.size() && is_ascii_ident_continue(src_[p])) ++p;
    return p;
  }
  // The lexer's rule, at the position after a punctuation character.
  constexpr bool joint_at(size_t p) const { return p < src_.size() && bridge::joins_previous(src_[p]); }

  constexpr void add(Op op, char ch = 0, size_t begin = 0, size_t size = 0) {
    if (*step_count_ == max_steps_) malformed_template("template has more steps than room");
    steps_[(*step_count_)++] = {op, ch, static_cast<uint16_t>(begin), static_cast<uint16_t>(size), 0, 0, 0, 0, false};
  }

  // Reads tokens up to the end or up to the closing delimiter `close`,
  // which it consumes.
  constexpr void read(char close) {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (is_space(c)) {
        ++pos_;
      } else if (c == close) {
        add(Op::Close, close);
        ++pos_;
        return;
      } else if (is_close(c)) {
        malformed_template("stray closing delimiter");
      } else if (pos_ < tokens_until_ || !take_text(close)) {
        read_token();
      }
    }
    if (close != 0) malformed_template("unclosed group");
  }

  // One token at `pos_` (a group with all it holds).
  constexpr void read_token() {
    char c = src_[pos_];
    if (is_open(c)) {
      add(Op::Open, c);
      ++pos_;
      read(closer(c));
    } else if (is_ascii_ident_start(c)) {
      size_t end = word_end(pos_);
      add(Op::Ident, 0, pos_, end - pos_);
      pos_ = end;
    } else if (c == '#' && pos_ + 1 < src_.size() && is_ascii_ident_start(src_[pos_ + 1])) {
      size_t end = word_end(pos_ + 1);
      add(Op::Hole, 0, pos_ + 1, end - pos_ - 1);
      pos_ = end;
    } else if (c == '\'' || is_punct_char(c)) {
      // `##` is a literal `#`.
      if (c == '#' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '#') ++pos_;
      ++pos_;
      // A lifetime's `'` starts a token of its own, never an operator's tail.
      add(c == '\'' || joint_at(pos_) ? Op::JointPunct : Op::Punct, c);
    } else {
      malformed_template("character outside the template language");
    }
  }

  // How text holds the token starting at a position: `end` is the position
  // after it.
  enum class Piece : uint8_t { Word, Punct, JointPunct, Lifetime, Open, Close, NotText };
  struct Scanned {
    Piece piece;
    size_t end;
    char ch;
  };

  constexpr Scanned scan_at(size_t p, char close) const {
    char c = src_[p];
    if (c == close) return {Piece::Close, p + 1, c};
    if (is_open(c)) return {Piece::Open, p + 1, c};
    if (is_ascii_ident_start(c)) return {Piece::Word, word_end(p), c};
    size_t end = p + 1;
    if (c == '#') {
      if (end < src_.size() && src_[end] == '#') {
        ++end;
      } else if (end < src_.size() && is_ascii_ident_start(src_[end])) {
        return {Piece::NotText, p, c};
      }
    } else if (c == '\'') {
      bool lifetime = end < src_.size() && is_ascii_ident_start(src_[end]);
      return lifetime ? Scanned{Piece::Lifetime, word_end(end), c} : Scanned{Piece::NotText, p, c};
    } else if (!is_punct_char(c)) {
      return {Piece::NotText, p, c};
    }
    if (!joint_at(end)) return {Piece::Punct, end, c};
    return bridge::may_be_joint_in_text(c) ? Scanned{Piece::JointPunct, end, c} : Scanned{Piece::NotText, p, c};
  }

  // A run's text is written after the text kept, and kept by moving
  // `text_size_`.
  constexpr void put(char c) {
    if (text_end_ == max_text_) malformed_template("template has more text than room");
    text_[text_end_++] = c;
  }

  // Appends a leaf to the text, spaced as the bridge spaces tokens.
  constexpr void write(const Scanned& s, size_t p, bool& space) {
    if (space) put(kTextSpaceChars[0]);
    if (s.piece == Piece::Word || s.piece == Piece::Lifetime) {
      for (size_t i = p; i < s.end; ++i) put(src_[i]);
      space = bridge::space_after(bridge::TextPiece::Word);
    } else {
      put(s.ch);
      space = bridge::space_after(s.piece == Piece::Punct ? bridge::TextPiece::AlonePunct
                                                          : bridge::TextPiece::JointPunct);
    }
  }

  // Appends the group opening at `p` and all it holds to the text; returns
  // the position after it, or `npos` when it holds what text cannot.
  constexpr size_t write_group(size_t p, bool& space) {
    if (space) put(kTextSpaceChars[0]);
    const char close = closer(src_[p]);
    put(src_[p]);
    space = bridge::space_after(bridge::TextPiece::Open);
    for (p = skip_space(p + 1); p < src_.size(); p = skip_space(p)) {
      Scanned s = scan_at(p, close);
      switch (s.piece) {
        case Piece::Close:
          put(close);
          space = bridge::space_after(bridge::TextPiece::Close);
          return s.end;
        case Piece::NotText:
          return std::string_view::npos;
        case Piece::Open:
          p = write_group(p, space);
          if (p == std::string_view::npos) return p;
          break;
        case Piece::Word:
        case Piece::Lifetime:
        case Piece::Punct:
        case Piece::JointPunct:
          write(s, p, space);
          p = s.end;
          break;
      }
    }
    return std::string_view::npos;
  }

  // A run starting so would be read as a front matter block or a shebang
  // line.
  constexpr bool starts_no_run(const Scanned& s) const {
    if (s.piece != Piece::Punct && s.piece != Piece::JointPunct) return false;
    size_t next = skip_space(s.end);
    return bridge::refused_text_start(s.ch, next < src_.size() ? src_[next] : '\0');
  }

  // The longest run text can hold from `start` on; its text is written
  // after the text kept so far.
  struct Run {
    // After the last token it may end with (no joint character), with the
    // end of its text there, and its tokens and groups up to there.
    size_t end;
    size_t text_end;
    size_t count;
    bool has_group;
    // Where text could hold no more.
    size_t stop;
  };

  constexpr Run scan_run(size_t start, char close) {
    text_end_ = *text_size_;
    Run run{start, text_end_, 0, false, start};
    size_t count = 0;
    bool has_group = false;
    bool space = false;
    size_t p = skip_space(start);
    for (; p < src_.size(); p = skip_space(p)) {
      Scanned s = scan_at(p, close);
      if (s.piece == Piece::Close || s.piece == Piece::NotText || (count == 0 && starts_no_run(s))) break;
      if (s.piece == Piece::Open) {
        size_t mark = text_end_;
        size_t end = write_group(p, space);
        if (end == std::string_view::npos) {
          text_end_ = mark;
          break;
        }
        p = end;
        ++count;
        has_group = true;
      } else {
        write(s, p, space);
        p = s.end;
        count += s.piece == Piece::Lifetime ? 2 : 1;
        if (s.piece == Piece::JointPunct) continue;
      }
      run = {p, text_end_, count, has_group, p};
    }
    run.stop = p;
    return run;
  }

  // Keeps the run at `pos_` whole, its text and its tokens, followed by its
  // steps, when it is worth it. Either way the tokens up to where text
  // could hold no more are not tried again: no run worth writing starts
  // among them.
  constexpr bool take_text(char close) {
    Run run = scan_run(pos_, close);
    tokens_until_ = run.stop;
    if (run.count < bridge::kMinTextTokens && !run.has_group) return false;
    size_t step = *step_count_;
    add(Op::Run, 0, *text_size_, run.text_end - *text_size_);
    *text_size_ = run.text_end;
    while ((pos_ = skip_space(pos_)) < run.end) read_token();
    steps_[step].steps = static_cast<uint16_t>(*step_count_ - step - 1);
    steps_[step].top_level = static_cast<uint16_t>(run.count);
    steps_[step].has_group = run.has_group;
    count_tokens(steps_[step]);
    return true;
  }

  // Where the run's tokens go, one for each step after it but a group's
  // closing; they are made once the reading is done (`keep_tokens`).
  constexpr void count_tokens(Step& run) {
    run.token_begin = static_cast<uint16_t>(*token_count_);
    const Step* steps = &run + 1;
    for (size_t i = 0; i < run.steps; ++i) *token_count_ += steps[i].op == Op::Close ? 0 : 1;
    run.token_count = static_cast<uint16_t>(*token_count_ - run.token_begin);
  }

  std::string_view src_;
  Step* steps_;
  size_t max_steps_;
  size_t* step_count_;
  size_t* token_count_;
  char* text_;
  size_t max_text_;
  size_t* text_size_;
  size_t pos_ = 0;
  // Before this position the template is read as tokens alone.
  size_t tokens_until_ = 0;
  size_t text_end_ = 0;
};

// Every step takes at least one character of the source but a run's, which
// is followed by one that does; text spaces each character at most once.
// The runs' tokens are only counted here.
template <Source S>
consteval auto read_roomy() {
  Room<2 * S.view().size() + 1, 1, 2 * S.view().size() + 1> room;
  Reader(S.view(), room).read_all();
  return room;
}

// The tokens of each run, from the steps after it, with their texts found
// in its text, where each is written in order, spaces between.
template <class R>
consteval void keep_tokens(std::string_view source, R& room) {
  using Op = Template::Op;
  constexpr size_t kMaxRunDepth = 32;
  for (size_t r = 0; r < room.step_count; ++r) {
    const Template::Step& run = room.steps[r];
    if (run.op != Op::Run) continue;
    std::string_view text(room.text + run.begin, run.size);
    size_t at = 0;
    // The groups open, by their tokens' positions in the run.
    size_t open[kMaxRunDepth] = {};
    size_t depth = 0;
    size_t position = 0;
    for (size_t i = r + 1; i <= r + run.steps; ++i) {
      const Template::Step& step = room.steps[i];
      while (at < text.size() && text[at] == kTextSpaceChars[0]) ++at;
      Token& t = room.tokens[run.token_begin + position];
      t.end = static_cast<uint32_t>(position + 1);
      switch (step.op) {
        case Op::Ident:
          t.kind = TokenKind::Ident;
          t.keyword = keyword_of(source.substr(step.begin, step.size));
          t.text_begin = static_cast<uint32_t>(at);
          t.text_size = step.size;
          at += step.size;
          break;
        case Op::Punct:
        case Op::JointPunct:
          t.kind = TokenKind::Punct;
          t.punct = step.ch;
          t.spacing = step.op == Op::JointPunct ? Spacing::Joint : Spacing::Alone;
          ++at;
          break;
        case Op::Open:
          t.kind = TokenKind::Group;
          t.delimiter = delimiter_opened_by(step.ch);
          if (depth == kMaxRunDepth) malformed_template("template nests too deeply");
          open[depth++] = position;
          ++at;
          break;
        case Op::Close:
          room.tokens[run.token_begin + open[--depth]].end = static_cast<uint32_t>(position);
          ++at;
          continue;
        case Op::Hole:
        case Op::Run:
          malformed_template("a run holds only tokens");
          break;
      }
      ++position;
    }
  }
}

// The reading in exactly the room it takes, so that only that is kept in
// the program.
template <Source S>
consteval auto read_exact() {
  constexpr auto roomy = read_roomy<S>();
  // Arrays are never empty.
  Room<roomy.step_count + 1, roomy.token_count + 1, roomy.text_size + 1> exact;
  for (size_t i = 0; i < roomy.step_count; ++i) exact.steps[i] = roomy.steps[i];
  for (size_t i = 0; i < roomy.text_size; ++i) exact.text[i] = roomy.text[i];
  exact.step_count = roomy.step_count;
  exact.token_count = roomy.token_count;
  exact.text_size = roomy.text_size;
  keep_tokens(S.view(), exact);
  return exact;
}

template <Source S>
inline constexpr auto kRead = read_exact<S>();

}  // namespace template_detail

// The template `S`, read when the engine is compiled.
template <template_detail::Source S>
consteval Template operator""_template() {
  const auto& read = template_detail::kRead<S>;
  return Template(S.view(), {read.steps, read.step_count}, {read.tokens, read.token_count}, {read.text, read.text_size});
}

}  // namespace pinfut

#endif  // PINFUT_QUOTE_TEMPLATE_H_
