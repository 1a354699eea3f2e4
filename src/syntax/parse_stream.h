// The parser's state: a cursor over one level of a token range, the stack of
// children being built, the first error, and the nesting depth.
//
// Parse functions return `true` when they read their production and `false`
// after recording an error (`error` returns false, so `return
// input.error("expected type");` reads as it does). A production appends
// what it read to the node being built by its caller: one finished node, or
// the tokens it consumed. Building is bottom-up: `start()` marks where a
// node's children begin on the stack, `finish(marker, kind)` turns them into
// the node. A marker may be finished again to wrap what it made (`a + b`
// becomes the left operand of `a + b + c` without being moved).
//
// `enter_group()` moves the cursor into the content of the group token
// ahead; `leave_group()` puts it back after the group. A `Checkpoint` is a
// fork: `rewind` returns cursor, stack and tree to where it was taken.
//
// The test builds (syntax/checks.h) hold the grammar to this use: every
// group entered is left, innermost first, before a whole parse succeeds, and
// a marker is finished neither across the boundary of a group entered since
// it was taken nor after what it marked was dropped.
#ifndef PINFUT_SYNTAX_PARSE_STREAM_H_
#define PINFUT_SYNTAX_PARSE_STREAM_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/checks.h"
#include "syntax/tree.h"
#include "token/error.h"
#include "token/token.h"

namespace pinfut {

// How deeply parse functions may recurse (counting nested groups and nested
// productions such as `&&&T` or `!!!x`; a chain such as `a.b().c()` or
// `a + b + c` is read in a loop and counts once). Deeper input is an error
// at the offending token, never a stack overflow: a level costs under half
// a kilobyte of native stack (measured by the limits benchmark), so the
// deepest input takes about a megabyte of the eight the compiler and the
// IDE's macro server give a macro, and the compiler itself gives up on
// nesting about half this deep.
inline constexpr uint32_t kMaxParseDepth = 2048;

class ParseStream {
 public:
  // Parses `range` of the tree's tokens. Errors about missing tokens point
  // at `end_span` (the call site for a whole macro input, the group's span
  // inside a group).
  ParseStream(Tree& tree, TokenRange range, Span end_span = Span::call_site());
  ParseStream(const ParseStream&) = delete;
  ParseStream& operator=(const ParseStream&) = delete;

  Tree& tree() { return *tree_; }
  const Tree& tree() const { return *tree_; }
  const TokenBuffer& tokens() const { return *tokens_; }

  // ---- The cursor -------------------------------------------------------
  bool is_empty() const { return pos_ >= end_; }
  // The number of tokens left at this level.
  size_t remaining() const;
  // The token `ahead` positions on at this level, or invalid / null. The
  // peeks are inline: the grammar asks them for almost every token.
  TokenId peek_id(size_t ahead = 0) const {
    uint32_t at = pos_;
    for (; ahead > 0 && at < end_; --ahead) at = tokens_->at(at).end;
    return at < end_ ? TokenId{at} : TokenId{};
  }
  const Token* peek(size_t ahead = 0) const {
    TokenId id = peek_id(ahead);
    return id.valid() ? &(*tokens_)[id] : nullptr;
  }
  // The next `n` tokens into `out`, null past the end: `peek` of each.
  void peek_tokens(const Token** out, size_t n) const {
    uint32_t at = pos_;
    for (size_t i = 0; i < n; ++i) {
      out[i] = at < end_ ? &tokens_->at(at) : nullptr;
      if (at < end_) at = tokens_->at(at).end;
    }
  }
  // A plain identifier that is this keyword.
  bool peek_keyword(Keyword k, size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is(k);
  }
  // Any identifier (raw or not, keywords included).
  bool peek_ident(size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_ident();
  }
  bool peek_punct(char ch, size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_punct(ch);
  }
  // A multi-character operator: every character but the last joint to the
  // next.
  bool peek_op(Operator op, size_t ahead = 0) const {
    // Most asks fail on the first character.
    const Token* t = peek(ahead);
    return t != nullptr && t->is_punct(first_char_of(op)) && t->spacing == Spacing::Joint && peek_op_rest(op, ahead);
  }
  bool peek_group(Delimiter delimiter, size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_group(delimiter);
  }
  bool peek_literal(size_t ahead = 0) const {
    const Token* t = peek(ahead);
    return t != nullptr && t->is_literal();
  }
  // `'` joint followed by an identifier.
  bool peek_lifetime(size_t ahead = 0) const;
  // The span of the next token, or the end span.
  Span span() const;
  Span end_span() const { return end_span_; }

  // Consumes the next token without building anything. Requires
  // `!is_empty()`.
  TokenId advance() {
    TokenId id{pos_};
    pos_ = tokens_->at(pos_).end;
    return id;
  }
  // Consumes `n` tokens (fewer at the end), appending them as children.
  void take(size_t n = 1) {
    for (size_t i = 0; i < n && !is_empty(); ++i) stack_.push_back(advance());
  }
  // Consumes the tokens of an operator as children.
  void take_op(Operator op);

  // ---- Building -----------------------------------------------------------
  struct Marker {
    uint32_t at;
  };
  Marker start() const { return {static_cast<uint32_t>(stack_.size())}; }
  void push(Element e) { stack_.push_back(e); }
  // The children built since `marker` become one node, which takes their
  // place on the stack.
  NodeId finish(Marker marker, NodeKind kind);
  // The same, as a node of raw tokens: nodes among the children are
  // flattened into their tokens (a delimited node into its group token).
  NodeId finish_raw(Marker marker, NodeKind kind);
  // What was built since `marker`.
  size_t built_since(Marker marker) const { return stack_.size() - marker.at; }
  Element built(Marker marker, size_t index) const { return stack_[marker.at + index]; }
  Element last_built() const { return stack_.back(); }
  void pop_built() { stack_.pop_back(); }
  // Replaces the last element built, a node, by its children.
  void unwrap_last();
  // Everything built at the top (what a whole-stream parse made).
  std::span<const Element> result() const { return {stack_.data(), stack_.size()}; }

  // ---- Groups ---------------------------------------------------------------
  struct Group {
    Marker marker;
    TokenId token;
    uint32_t saved_pos;
    uint32_t saved_end;
    Span saved_end_span;
  };
  // The next token must be a group: the cursor moves into its content, and
  // what is built from here on is the group node's content.
  Group enter_group();
  // The cursor moves back to after the group; what was built inside stays.
  void leave_group(const Group& group);
  // `leave_group`, then the content becomes a delimited node of `kind`.
  NodeId finish_group(const Group& group, NodeKind kind);

  // ---- Errors -------------------------------------------------------------
  // Records an error at the next token; past the end, "unexpected end of
  // input, " followed by the message at the end span. Returns false.
  bool error(std::string_view message);
  bool error_at(Span span, std::string_view message);
  const Error& last_error() const { return error_; }

  // ---- Backtracking ---------------------------------------------------------
  struct Checkpoint {
    uint32_t pos;
    uint32_t end;
    Span end_span;
    uint32_t stack;
    Tree::Mark tree;
#if defined(PINFUT_SYNTAX_CHECKS)
    size_t entered;
#endif
  };
  Checkpoint checkpoint() const;
  // Back to `checkpoint`: the cursor and what was built, the nodes made
  // since dropped from the tree. An error recorded since stays recorded (it
  // is read only after a failure, which records its own). What was built
  // before the checkpoint must still be on the stack: no `finish`,
  // `pop_built` or `unwrap_last` since may have reached below it.
  void rewind(const Checkpoint& checkpoint);
  // Moves the cursor to where a later checkpoint stands, keeping what was
  // built since (the fork's `advance_to`).
  void advance_to(const Checkpoint& later);
  uint32_t position() const { return pos_; }

  // ---- Depth ----------------------------------------------------------------
  uint32_t depth() const { return depth_; }
  // The groups entered and not yet left (counted by the test builds only,
  // 0 elsewhere).
  size_t groups_entered() const {
#if defined(PINFUT_SYNTAX_CHECKS)
    return entered_.size();
#else
    return 0;
#endif
  }

 private:
  friend class NestingGuard;

  // `peek_op` past its first character.
  bool peek_op_rest(Operator op, size_t ahead) const;

  Tree* tree_;
  const TokenBuffer* tokens_;
  uint32_t pos_;
  uint32_t end_;
  Span end_span_;
  uint32_t depth_ = 0;
  PodVector<Element> stack_;
  Error error_;
#if defined(PINFUT_SYNTAX_CHECKS)
  // The groups entered and not yet left, innermost last, with where their
  // content starts on the stack.
  struct Entered {
    TokenId token;
    uint32_t content;
  };
  std::vector<Entered> entered_;
#endif
};

// Counts one level of recursion on a stream for as long as it lives.
class NestingGuard {
 public:
  explicit NestingGuard(ParseStream& input) : input_(&input) { ++input_->depth_; }
  ~NestingGuard() { --input_->depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool too_deep() const { return input_->depth_ > kMaxParseDepth; }

 private:
  ParseStream* input_;
};

#define PINFUT_CONCAT_INNER_(a, b) a##b
#define PINFUT_CONCAT_(a, b) PINFUT_CONCAT_INNER_(a, b)

// Opens one level of nesting on `input` for the rest of the enclosing scope,
// returning an error from the enclosing function when the limit is passed.
#define PINFUT_NEST(input)                                                \
  ::pinfut::NestingGuard PINFUT_CONCAT_(pinfut_nesting_, __LINE__)(input); \
  if (PINFUT_CONCAT_(pinfut_nesting_, __LINE__).too_deep()) return (input).error("nesting is too deep")

// Collects what was looked for into "expected one of: ...".
class Lookahead {
 public:
  explicit Lookahead(const ParseStream& input) : input_(&input) {}

  bool peek_keyword(Keyword k);
  bool peek_punct(char ch);
  bool peek_op(Operator op);

  // "expected one of: `a`, `b`" at the looked-at token; at the end of input
  // "unexpected end of input, expected one of: ..." at the end span.
  // Returns false.
  bool error(ParseStream& input) const;

 private:
  enum class Kind : uint8_t { Keyword, Punct, Operator };
  struct Expected {
    Kind kind;
    uint8_t value;
  };
  void record(Kind kind, uint8_t value);

  const ParseStream* input_;
  Expected expected_[8] = {};
  uint8_t count_ = 0;
};

// Runs `parse(stream)` over the whole stream; fails with "unexpected token"
// at the first token left over.
template <class Parse>
bool parse_all(ParseStream& input, Parse parse) {
  [[maybe_unused]] size_t entered = input.groups_entered();
  if (!parse(input)) return false;
  PINFUT_SYNTAX_CHECK(input.groups_entered() == entered, "a group entered was not left");
  if (!input.is_empty()) return input.error_at(input.span(), "unexpected token");
  return true;
}

// Small parsing steps shared by every grammar file. Each appends what it
// consumed and fails with "expected `X`" otherwise.
bool expect_punct(ParseStream& input, char ch);
bool expect_op(ParseStream& input, Operator op);
bool expect_keyword(ParseStream& input, Keyword keyword);
// A non-reserved identifier (raw identifiers included); "expected
// identifier".
bool expect_ident(ParseStream& input);
// Consume the token(s) and append them when present; return whether so.
bool eat_punct(ParseStream& input, char ch);
bool eat_op(ParseStream& input, Operator op);
bool eat_keyword(ParseStream& input, Keyword keyword);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PARSE_STREAM_H_
