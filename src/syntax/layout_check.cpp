/*
 * Checks that each node of a syntax tree has the delimiter and the children that its kind declares
 * in node_kinds.def. LayoutReader turns a kind's layout text into a Pattern, and Automaton
 * compiles that Pattern into states which are run over a node's children, so a text is parsed once
 * per checker and not once per node. The numeric value of a NodeKind indexes the layout table, the
 * patterns and the automata alike, so all three must keep the same order. A layout text that
 * cannot be read leaves an error, which the check then returns for any tree before it looks at a
 * node.
 */
#include "syntax/layout_check.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace pinfut {
namespace {

// The macro below pastes the delimiting argument of each node_kinds.def entry after
// `Delimiting::`, so these names must stay spelled as they are there.
enum class Delimiting : uint8_t { Plain, Paren, Brace, Bracket, Invisible, ParenOrPlain, AnyGroup };

// One layout, read into a pattern over a node's children.
struct Pattern {
  // Sequence to Plus combine the patterns in `parts`; the ops from Kind on test exactly one child
  // and become the atoms of the automaton.
  enum class Op : uint8_t {
    Sequence,
    Alternatives,
    Optional,
    Star,
    Plus,
    Kind,
    Category,
    Keyword,
    Punct,
    Ident,
    Literal,
    Group,
    AnyToken,
    Any,
  };
  // A Sequence without parts matches an empty list of children, which is what an empty layout text
  // or the second branch of `A |` reads as.
  Op op = Op::Sequence;
  std::vector<Pattern> parts;
  NodeKind kind = NodeKind::File;
  NodeCategory category = NodeCategory::Other;
  Keyword keyword = Keyword::None;
  char punct = 0;
};

struct KindLayout {
  std::string_view text;
  Delimiting delimiting;
};

#define PINFUT_NODE(category, name, snake, delimiting, layout, ...) {layout, Delimiting::delimiting},
constexpr KindLayout kLayouts[] = {
#include "syntax/node_kinds.def"
};
#undef PINFUT_NODE

constexpr size_t kKindCount = sizeof(kLayouts) / sizeof(kLayouts[0]);

// Reads the layout notation of node_kinds.def.
class LayoutReader {
 public:
  explicit LayoutReader(std::string_view text) : text_(text) {}

  Pattern read() {
    Pattern p = alternatives();
    skip_space();
    // Only a `)` without its `(` stops the reading early, as in `A ) B`. After a failure the
    // position may lie past the end and this test holds too, but the earlier message is kept.
    if (pos_ != text_.size()) fail("trailing text");
    return p;
  }
  const std::string& error() const { return error_; }

 private:
  // Only the first error is recorded, as later ones follow from it. Moving to the end of the text
  // makes each reading loop stop, even where the failing element consumed nothing.
  void fail(std::string_view what) {
    if (error_.empty()) error_ = std::string(what) + " at " + std::to_string(pos_) + " in `" + std::string(text_) + "`";
    pos_ = text_.size();
  }
  void skip_space() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool at(char c) {
    skip_space();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  // `|` binds loosest, then juxtaposition, then the suffixes: `A B | C*` gives two alternatives,
  // the sequence of A and B and a sequence holding the starred C. A lone branch is returned
  // without a wrapper.
  Pattern alternatives() {
    Pattern first = sequence();
    if (!at('|')) return first;
    Pattern alt;
    alt.op = Pattern::Op::Alternatives;
    alt.parts.push_back(std::move(first));
    while (at('|')) {
      ++pos_;
      alt.parts.push_back(sequence());
    }
    return alt;
  }

  Pattern sequence() {
    Pattern seq;
    for (;;) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] == '|' || text_[pos_] == ')') break;
      seq.parts.push_back(postfix());
    }
    return seq;
  }

  // A suffix must touch its element, since no space is skipped before it: in `A ?` the `?` would
  // be read as a new element and fail as an unknown word. Suffixes stack outwards, so `A*?` is an
  // Optional around a Star.
  Pattern postfix() {
    Pattern p = primary();
    while (pos_ < text_.size() && (text_[pos_] == '?' || text_[pos_] == '*' || text_[pos_] == '+')) {
      Pattern wrapped;
      wrapped.op = text_[pos_] == '?' ? Pattern::Op::Optional : text_[pos_] == '*' ? Pattern::Op::Star : Pattern::Op::Plus;
      wrapped.parts.push_back(std::move(p));
      p = std::move(wrapped);
      ++pos_;
    }
    return p;
  }

  Pattern primary() {
    skip_space();
    Pattern p;
    if (pos_ >= text_.size()) {
      fail("missing element");
      return p;
    }
    char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      p = alternatives();
      if (!at(')')) fail("missing `)`");
      ++pos_;
      return p;
    }
    if (c == '`') {
      size_t close = text_.find('`', pos_ + 1);
      if (close == std::string_view::npos) {
        fail("unclosed quote");
        return p;
      }
      std::string_view quoted = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      return token(quoted);
    }
    size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    return word(text_.substr(start, pos_ - start));
  }

  // Keywords are tried first and match one token. Other quoted text matches one punctuation token
  // per character, so `::` becomes a sequence of two `:` and takes up two children.
  Pattern token(std::string_view quoted) {
    Pattern p;
    if (Keyword k = keyword_of(quoted); k != Keyword::None) {
      p.op = Pattern::Op::Keyword;
      p.keyword = k;
      return p;
    }
    // Punctuation: an operator stands for its characters.
    for (char ch : quoted) {
      Pattern one;
      one.op = Pattern::Op::Punct;
      one.punct = ch;
      p.parts.push_back(one);
    }
    if (p.parts.empty()) fail("empty quote");
    return p.parts.size() == 1 ? p.parts[0] : p;
  }

  // Looks in the fixed words, then the categories, then the kind names; the first hit wins, so a
  // kind that shares a name with an earlier table could not be reached from a layout.
  Pattern word(std::string_view w) {
    Pattern p;
    static constexpr struct {
      std::string_view name;
      Pattern::Op op;
    } kWords[] = {{"IDENT", Pattern::Op::Ident},   {"LITERAL", Pattern::Op::Literal}, {"GROUP", Pattern::Op::Group},
                  {"TOKEN", Pattern::Op::AnyToken}, {"ANY", Pattern::Op::Any}};
    for (const auto& entry : kWords) {
      if (entry.name == w) {
        p.op = entry.op;
        return p;
      }
    }
    static constexpr struct {
      std::string_view name;
      NodeCategory category;
    } kCategories[] = {{"Type", NodeCategory::Type}, {"Pat", NodeCategory::Pat},   {"Expr", NodeCategory::Expr},
                       {"Stmt", NodeCategory::Stmt}, {"Item", NodeCategory::Item}, {"TraitItem", NodeCategory::TraitItem},
                       {"ImplItem", NodeCategory::ImplItem}};
    for (const auto& entry : kCategories) {
      if (entry.name == w) {
        p.op = Pattern::Op::Category;
        p.category = entry.category;
        return p;
      }
    }
    for (size_t k = 0; k < kKindCount; ++k) {
      if (name_of(static_cast<NodeKind>(k)) == w) {
        p.op = Pattern::Op::Kind;
        p.kind = static_cast<NodeKind>(k);
        return p;
      }
    }
    fail("unknown word `" + std::string(w) + "`");
    return p;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

// A layout compiled into a small automaton, run over a node's children with a
// set of live states: linear in the number of children, whatever the
// pattern, and with no recursion per child (a file holds thousands of
// items, a block thousands of statements).
class Automaton {
 public:
  explicit Automaton(const Pattern& pattern) {
    // The accepting state must be number 0: compile() gets 0 as the continuation of the whole
    // pattern, and matches() reads live[0] for its answer.
    states_.push_back({State::Kind::Match, nullptr, -1, -1});
    start_ = compile(pattern, 0);
  }

  bool matches(const Tree& tree, std::span<const Element> children) const {
    std::vector<char> live(states_.size(), 0);
    std::vector<int> current;
    add(start_, live, current);
    for (Element e : children) {
      std::vector<int> next;
      std::vector<char> next_live(states_.size(), 0);
      for (int s : current) {
        const State& state = states_[static_cast<size_t>(s)];
        if (state.kind == State::Kind::Atom && atom_matches(tree, *state.atom, e)) add(state.out1, next_live, next);
      }
      current = std::move(next);
      live = std::move(next_live);
      // With no live state left, no later child can bring one back. The accepting state reads
      // nothing, so a surplus child ends here as well.
      if (current.empty()) return false;
    }
    return live[0] != 0;
  }

 private:
  struct State {
    enum class Kind : uint8_t { Match, Atom, Split };
    Kind kind;
    const Pattern* atom;
    int out1;
    int out2;
  };

  int make(State::Kind kind, const Pattern* atom, int out1, int out2) {
    states_.push_back({kind, atom, out1, out2});
    return static_cast<int>(states_.size() - 1);
  }

  // The states of `p`, continuing to `next`; returns where they start.
  int compile(const Pattern& p, int next) {
    switch (p.op) {
      case Pattern::Op::Sequence: {
        int at = next;
        // Compiled back to front, since each part needs the state that follows it. For `A B?`, B
        // becomes state 1 leading to 0, its Split state 2 leading to 1 or 0, and A state 3 leading
        // to 2; after a lone A, state 0 is live and the list fits.
        for (size_t i = p.parts.size(); i-- > 0;) at = compile(p.parts[i], at);
        return at;
      }
      case Pattern::Op::Alternatives: {
        int at = compile(p.parts.back(), next);
        // For `A | B | C` this chains a Split over B and C, then one over A and that Split; the
        // branches all continue to the same `next`.
        for (size_t i = p.parts.size() - 1; i-- > 0;) at = make(State::Kind::Split, nullptr, compile(p.parts[i], next), at);
        return at;
      }
      case Pattern::Op::Optional:
        return make(State::Kind::Split, nullptr, compile(p.parts[0], next), next);
      case Pattern::Op::Star: {
        // The Split comes first because the body must lead back to it, and its `out1` is filled in
        // afterwards. It is kept as an index, since compiling the body may reallocate `states_`.
        int loop = make(State::Kind::Split, nullptr, -1, next);
        int body = compile(p.parts[0], loop);
        states_[static_cast<size_t>(loop)].out1 = body;
        return loop;
      }
      case Pattern::Op::Plus: {
        int loop = make(State::Kind::Split, nullptr, -1, next);
        int body = compile(p.parts[0], loop);
        states_[static_cast<size_t>(loop)].out1 = body;
        // Entering at the body forces one pass before the Split may leave; Star enters at the
        // Split and so allows none.
        return body;
      }
      case Pattern::Op::Kind:
      case Pattern::Op::Category:
      case Pattern::Op::Keyword:
      case Pattern::Op::Punct:
      case Pattern::Op::Ident:
      case Pattern::Op::Literal:
      case Pattern::Op::Group:
      case Pattern::Op::AnyToken:
      case Pattern::Op::Any:
        return make(State::Kind::Atom, &p, next, -1);
    }
    return next;
  }

  // Adds `s` and what it reaches without reading a child.
  void add(int s, std::vector<char>& live, std::vector<int>& out) const {
    std::vector<int> pending{s};
    while (!pending.empty()) {
      int at = pending.back();
      pending.pop_back();
      // Skipping states already live keeps each one listed once and ends the cycle that a body
      // able to match nothing makes, as in `(A?)*`.
      if (at < 0 || live[static_cast<size_t>(at)]) continue;
      live[static_cast<size_t>(at)] = 1;
      const State& state = states_[static_cast<size_t>(at)];
      if (state.kind == State::Kind::Split) {
        pending.push_back(state.out2);
        pending.push_back(state.out1);
      } else {
        out.push_back(at);
      }
    }
  }

  static bool atom_matches(const Tree& tree, const Pattern& p, Element e) {
    switch (p.op) {
      case Pattern::Op::Kind:
        return tree.is(e, p.kind);
      case Pattern::Op::Category:
        return e.is_node() && tree.category(e.node()) == p.category;
      case Pattern::Op::Keyword:
        return tree.is_keyword(e, p.keyword);
      case Pattern::Op::Punct:
        return tree.is_punct(e, p.punct);
      case Pattern::Op::Ident:
        return e.is_token() && tree.token(e.token()).is_ident();
      case Pattern::Op::Literal:
        return e.is_token() && tree.token(e.token()).is_literal();
      case Pattern::Op::Group:
        // Accepts a group either as a single unparsed token or as a parsed TokenGroup node.
        return (e.is_token() && tree.token(e.token()).is_group()) || tree.is(e, NodeKind::TokenGroup);
      case Pattern::Op::AnyToken:
        return e.is_token();
      case Pattern::Op::Any:
        return true;
      case Pattern::Op::Sequence:
      case Pattern::Op::Alternatives:
      case Pattern::Op::Optional:
      case Pattern::Op::Star:
      case Pattern::Op::Plus:
        break;
    }
    return false;
  }

  std::vector<State> states_;
  int start_;
};

bool delimiting_fits(const Tree& tree, NodeId node, Delimiting delimiting) {
  bool delimited = tree.delimited(node);
  // None stands here both for an undelimited node and for an invisible group, so the cases below
  // must test `delimited` as well.
  Delimiter d = delimited ? tree.token(tree.group(node)).delimiter : Delimiter::None;
  switch (delimiting) {
    case Delimiting::Plain:
      return !delimited;
    case Delimiting::Paren:
      return delimited && d == Delimiter::Parenthesis;
    case Delimiting::Brace:
      return delimited && d == Delimiter::Brace;
    case Delimiting::Bracket:
      return delimited && d == Delimiter::Bracket;
    case Delimiting::Invisible:
      return delimited && d == Delimiter::None;
    case Delimiting::ParenOrPlain:
      return !delimited || d == Delimiter::Parenthesis;
    case Delimiting::AnyGroup:
      return delimited;
  }
  return false;
}

// Nodes appear by kind name and tokens in backquotes, so a Lifetime holding only the identifier a
// is reported as Lifetime [`a`].
std::string describe_children(const Tree& tree, NodeId node) {
  std::string out;
  for (Element e : tree.children(node)) {
    if (!out.empty()) out += ' ';
    if (e.is_node()) {
      out += name_of(tree.kind(e.node()));
    } else {
      out += '`';
      out += to_string(tree.tokens(), e.token());
      out += '`';
    }
  }
  return out;
}

}  // namespace

struct LayoutChecker::Layouts {
  // Kept for the automata, which point into them.
  std::vector<Pattern> patterns;
  std::vector<Automaton> automata;
  std::string error;
};

LayoutChecker::LayoutChecker() : layouts_(std::make_unique<Layouts>()) {
  for (const KindLayout& layout : kLayouts) {
    LayoutReader reader(layout.text);
    layouts_->patterns.push_back(reader.read());
    if (!reader.error().empty() && layouts_->error.empty()) layouts_->error = "node_kinds.def: " + reader.error();
  }
  layouts_->automata.reserve(layouts_->patterns.size());
  // Runs only after the pattern list is complete, because the atoms point into it and growing the
  // list could move what they point to.
  for (const Pattern& pattern : layouts_->patterns) layouts_->automata.emplace_back(pattern);
}

// Defined here because destroying the unique_ptr needs the full Layouts type, which the header
// only declares.
LayoutChecker::~LayoutChecker() = default;

std::string LayoutChecker::check(const Tree& tree, Element root) const {
  if (!layouts_->error.empty()) return layouts_->error;
  std::vector<Element> pending{root};
  while (!pending.empty()) {
    Element e = pending.back();
    pending.pop_back();
    if (!e.is_node()) continue;
    NodeId node = e.node();
    auto kind = static_cast<size_t>(tree.kind(node));
    if (!delimiting_fits(tree, node, kLayouts[kind].delimiting)) {
      return std::string(name_of(tree.kind(node))) + ": not delimited as declared";
    }
    std::span<const Element> children = tree.children(node);
    if (!layouts_->automata[kind].matches(tree, children)) {
      return std::string(name_of(tree.kind(node))) + " [" + describe_children(tree, node) + "] does not fit `" +
             std::string(kLayouts[kind].text) + "`";
    }
    // Pushed in reverse so that the first child is popped next: nodes are visited parent first and
    // in source order, which makes the reported misfit the first one. The explicit stack keeps
    // deep trees from using up the call stack.
    for (size_t i = children.size(); i-- > 0;) pending.push_back(children[i]);
  }
  return {};
}

}  // namespace pinfut
