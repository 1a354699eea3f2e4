// Parse streams: cheap copyable cursors over a token stream.
//
// A `ParseStream` walks one level of a token stream; groups are entered with
// `enter_group`, which gives a stream over the group's content. `fork()` is a
// copy: parsing on the fork leaves the original where it was until
// `advance_to` moves it. A `Lookahead` records every token it was asked
// about and turns them into the "expected one of: ..." error.
#ifndef PINFUT_SYNTAX_PARSE_STREAM_H_
#define PINFUT_SYNTAX_PARSE_STREAM_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/node.h"
#include "token/error.h"
#include "token/token.h"

namespace pinfut {

// How deeply parse functions may recurse (counting nested groups and nested
// productions such as `&&&T` or `!!!x`). Deeper input is an error at the
// offending token, never a stack overflow.
inline constexpr uint32_t kMaxParseDepth = 256;

class ParseStream {
 public:
  // `tokens` must outlive the stream and every stream derived from it.
  // Errors about missing tokens point at `end_span` (the call site for a
  // whole macro input, the group's span inside a group).
  explicit ParseStream(const TokenStream& tokens, Span end_span = Span::call_site())
      : tokens_(&tokens), end_span_(end_span) {}

  bool is_empty() const { return pos_ >= tokens_->size(); }
  size_t remaining() const { return tokens_->size() - pos_; }

  // The token `ahead` positions on, or null past the end.
  const TokenTree* peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < tokens_->size() ? &(*tokens_)[i] : nullptr;
  }
  // A plain identifier or keyword with exactly this text.
  bool peek_ident(std::string_view name, size_t ahead = 0) const;
  // Any identifier (raw or not, keywords included).
  bool peek_any_ident(size_t ahead = 0) const;
  bool peek_punct(char ch, size_t ahead = 0) const;
  // A multi-character operator such as "::", "->", "..=": every character but
  // the last must be joint to the next. A single character matches
  // regardless of spacing.
  bool peek_op(std::string_view op, size_t ahead = 0) const;
  bool peek_group(Delimiter delimiter, size_t ahead = 0) const;
  bool peek_literal(size_t ahead = 0) const;
  // `'` joint followed by an identifier.
  bool peek_lifetime(size_t ahead = 0) const;

  // Consumes the next token. Requires `!is_empty()`.
  const TokenTree& advance() { return (*tokens_)[pos_++]; }
  // Consumes the next token into a leaf node. Requires `!is_empty()`.
  Node take() { return Node(advance()); }
  // Consumes `n` tokens, appending them to `into` as leaves.
  void take_into(Node& into, size_t n = 1);

  ParseStream fork() const { return *this; }
  // Moves this stream to where `fork` (a fork of it) stands.
  void advance_to(const ParseStream& fork) { pos_ = fork.pos_; }
  size_t position() const { return pos_; }

  // A stream over the content of `group`, which must be a token of this
  // stream's input (so that it outlives the new stream).
  ParseStream enter_group(const TokenTree& group) const;

  // The span of the next token, or the end span.
  Span span() const { return is_empty() ? end_span_ : peek()->span; }
  Span end_span() const { return end_span_; }

  // An error at the next token; past the end, "unexpected end of input, "
  // followed by the message at the end span.
  Error error(std::string_view message) const;

  // Nesting depth bookkeeping for recursive productions; see NestingGuard.
  uint32_t depth() const { return depth_; }

 private:
  friend class NestingGuard;

  const TokenStream* tokens_;
  size_t pos_ = 0;
  Span end_span_;
  uint32_t depth_ = 0;
};

// Counts one level of recursion on a stream for as long as it lives.
// `too_deep()` says the limit is passed; the caller then returns
// `input.error(...)` before recursing further.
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

// Opens one level of nesting on `input` for the rest of the enclosing scope,
// returning an error from the enclosing function when the limit is passed.
#define PINFUT_NEST(input)                                                        \
  ::pinfut::NestingGuard PINFUT_CONCAT_(pinfut_nesting_, __LINE__)(input);         \
  if (PINFUT_CONCAT_(pinfut_nesting_, __LINE__).too_deep())                        \
  return (input).error("nesting is too deep")

class Lookahead {
 public:
  explicit Lookahead(const ParseStream& input) : input_(&input) {}

  bool peek_ident(std::string_view keyword);
  bool peek_punct(char ch);
  bool peek_op(std::string_view op);
  // Records `description` (printed as given) when `matched` is false.
  bool peek(bool matched, std::string_view description);

  // "expected one of: `a`, `b`" at the looked-at token; at the end of input
  // "unexpected end of input, expected one of: ..." at the end span.
  Error error() const;

 private:
  const ParseStream* input_;
  std::vector<std::string> expected_;
};

// Whether an identifier text is a Rust keyword (strict or reserved, in any
// edition) that cannot be used as a plain identifier.
bool is_keyword(std::string_view text);

// Runs `parse(stream)` over all of `tokens`; fails with "unexpected token" at
// the first token left over.
template <class Parse>
auto parse_all(const TokenStream& tokens, Span end_span, Parse parse) -> decltype(parse(std::declval<ParseStream&>())) {
  ParseStream input(tokens, end_span);
  auto result = parse(input);
  if (result.ok() && !input.is_empty()) return Error::at(input.span(), "unexpected token");
  return result;
}

// Small parsing steps shared by every grammar file. Each appends what it
// consumed to `into` as leaves and fails with "expected `X`" otherwise.
Result<Ok> expect_punct(ParseStream& input, char ch, Node& into);
Result<Ok> expect_op(ParseStream& input, std::string_view op, Node& into);
Result<Ok> expect_keyword(ParseStream& input, std::string_view keyword, Node& into);
// A non-keyword identifier (raw identifiers included); "expected identifier".
Result<Ok> expect_ident(ParseStream& input, Node& into);
// Consumes the token(s) and appends them when present; returns whether so.
bool eat_punct(ParseStream& input, char ch, Node& into);
bool eat_op(ParseStream& input, std::string_view op, Node& into);
bool eat_keyword(ParseStream& input, std::string_view keyword, Node& into);

}  // namespace pinfut

#endif  // PINFUT_SYNTAX_PARSE_STREAM_H_
