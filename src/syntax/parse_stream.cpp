#include "syntax/parse_stream.h"

#include <string>

namespace pinfut {

// Only pointers to the tree and its tokens are kept, so the tree must outlive the stream.
ParseStream::ParseStream(Tree& tree, TokenRange range, Span end_span)
    : tree_(&tree), tokens_(&tree.tokens()), pos_(range.begin), end_(range.end), end_span_(end_span) {
  stack_.reserve(64);
}

size_t ParseStream::remaining() const { return count_top_level(*tokens_, {pos_, end_}); }

// Starts over at the first character, since the walk also has to reach the tokens after it. The
// `end_` check keeps an operator from matching across the end of the group being read.
bool ParseStream::peek_op_rest(Operator op, size_t ahead) const {
  std::string_view text = text_of(op);
  TokenId at = peek_id(ahead);
  for (size_t i = 0; i < text.size(); ++i) {
    if (!at.valid() || at.index >= end_) return false;
    const Token& t = (*tokens_)[at];
    if (!t.is_punct(text[i])) return false;
    // The last character's own spacing is not looked at, so a short operator also matches at the
    // head of a longer one; callers must ask for the longer one first where that matters.
    if (i + 1 < text.size() && t.spacing != Spacing::Joint) return false;
    at = tokens_->next(at);
  }
  return true;
}

bool ParseStream::peek_lifetime(size_t ahead) const {
  const Token* t = peek(ahead);
  return t != nullptr && t->is_punct('\'') && t->spacing == Spacing::Joint && peek_ident(ahead + 1);
}

Span ParseStream::span() const { return is_empty() ? end_span_ : tokens_->at(pos_).span; }

// Each operator character is a token of its own, so the text length is the token count: `::` takes
// two.
void ParseStream::take_op(Operator op) { take(text_of(op).size()); }

NodeId ParseStream::finish(Marker marker, NodeKind kind) {
  PINFUT_SYNTAX_CHECK(marker.at <= stack_.size(), "a marker finished after what it marked was dropped");
  PINFUT_SYNTAX_CHECK(entered_.empty() || marker.at >= entered_.back().content,
                      "a marker finished across a group's boundary");
  NodeId node = tree_->add(kind, std::span<const Element>(stack_.data() + marker.at, stack_.size() - marker.at));
  stack_.truncate(marker.at);
  stack_.push_back(node);
  return node;
}

NodeId ParseStream::finish_raw(Marker marker, NodeKind kind) {
  PINFUT_SYNTAX_CHECK(marker.at <= stack_.size(), "a marker finished after what it marked was dropped");
  PINFUT_SYNTAX_CHECK(entered_.empty() || marker.at >= entered_.back().content,
                      "a marker finished across a group's boundary");
  // The tokens of the nodes built, in order; a delimited node is its group
  // token, which holds its content as it came.
  std::vector<Element> raw;
  std::vector<Element> pending;
  for (size_t i = stack_.size(); i-- > marker.at;) pending.push_back(stack_[i]);
  while (!pending.empty()) {
    Element e = pending.back();
    pending.pop_back();
    if (e.is_token()) {
      raw.push_back(e);
    } else if (tree_->delimited(e.node())) {
      raw.push_back(tree_->group(e.node()));
    } else {
      std::span<const Element> children = tree_->children(e.node());
      for (size_t i = children.size(); i-- > 0;) pending.push_back(children[i]);
    }
  }
  stack_.truncate(marker.at);
  NodeId node = tree_->add(kind, raw);
  stack_.push_back(node);
  return node;
}

void ParseStream::unwrap_last() {
  NodeId node = stack_.back().node();
  stack_.pop_back();
  // The children are read from the tree, not the stack, so popping the node first does not disturb
  // them.
  std::span<const Element> children = tree_->children(node);
  stack_.append(children.data(), children.size());
}

ParseStream::Group ParseStream::enter_group() {
  TokenId token = advance();
  Group group{start(), token, pos_, end_, end_span_};
  const Token& t = (*tokens_)[token];
  pos_ = token.index + 1;
  end_ = t.end;
  end_span_ = t.span;
#if defined(PINFUT_SYNTAX_CHECKS)
  entered_.push_back({token, group.marker.at});
#endif
  return group;
}

void ParseStream::leave_group(const Group& group) {
#if defined(PINFUT_SYNTAX_CHECKS)
  // Leaving a group already left changes nothing (`finish_group` after
  // `leave_group`); leaving one with another still entered inside is a
  // breach.
  if (!entered_.empty() && entered_.back().token == group.token) {
    entered_.pop_back();
  } else {
    for (const Entered& e : entered_) PINFUT_SYNTAX_CHECK(e.token != group.token, "a group left out of order");
  }
#endif
  pos_ = group.saved_pos;
  end_ = group.saved_end;
  end_span_ = group.saved_end_span;
}

NodeId ParseStream::finish_group(const Group& group, NodeKind kind) {
  // Restoring saved values twice changes nothing, so a caller may already have left the group to
  // look at what follows it.
  leave_group(group);
  NodeId node = tree_->add_delimited(kind, group.token,
                                     std::span<const Element>(stack_.data() + group.marker.at,
                                                              stack_.size() - group.marker.at));
  stack_.truncate(group.marker.at);
  stack_.push_back(node);
  return node;
}

bool ParseStream::error(std::string_view message) {
  if (is_empty()) {
    std::string text = "unexpected end of input, ";
    text += message;
    return error_at(end_span_, text);
  }
  return error_at(tokens_->at(pos_).span, message);
}

bool ParseStream::error_at(Span span, std::string_view message) {
  // Overwrites the error recorded before. The message is copied, so callers may pass a view of a
  // local string.
  error_.start = span;
  error_.end = span;
  error_.message.assign(message.data(), message.size());
  return false;
}

ParseStream::Checkpoint ParseStream::checkpoint() const {
#if defined(PINFUT_SYNTAX_CHECKS)
  return {pos_, end_, end_span_, static_cast<uint32_t>(stack_.size()), tree_->mark(), entered_.size()};
#else
  return {pos_, end_, end_span_, static_cast<uint32_t>(stack_.size()), tree_->mark()};
#endif
}

void ParseStream::rewind(const Checkpoint& checkpoint) {
  PINFUT_SYNTAX_CHECK(entered_.size() >= checkpoint.entered, "a rewind into a group already left");
#if defined(PINFUT_SYNTAX_CHECKS)
  entered_.resize(checkpoint.entered);
#endif
  pos_ = checkpoint.pos;
  end_ = checkpoint.end;
  end_span_ = checkpoint.end_span;
  stack_.truncate(checkpoint.stack);
  tree_->truncate(checkpoint.tree);
}

// Reads only the cursor fields. After a `rewind`, the stack size and tree mark in `later` may
// describe things already dropped.
void ParseStream::advance_to(const Checkpoint& later) {
  pos_ = later.pos;
  end_ = later.end;
  end_span_ = later.end_span;
}

void Lookahead::record(Kind kind, uint8_t value) {
  // Once the array is full, further entries are dropped and the message lists the first eight.
  if (count_ < sizeof(expected_) / sizeof(expected_[0])) expected_[count_++] = {kind, value};
}

bool Lookahead::peek_keyword(Keyword k) {
  bool matched = input_->peek_keyword(k);
  if (!matched) record(Kind::Keyword, static_cast<uint8_t>(k));
  return matched;
}

bool Lookahead::peek_punct(char ch) {
  bool matched = input_->peek_punct(ch);
  if (!matched) record(Kind::Punct, static_cast<uint8_t>(ch));
  return matched;
}

bool Lookahead::peek_op(Operator op) {
  bool matched = input_->peek_op(op);
  if (!matched) record(Kind::Operator, static_cast<uint8_t>(op));
  return matched;
}

// Takes the stream again because the one held since construction is const and recording an error
// changes it.
bool Lookahead::error(ParseStream& input) const {
  std::string message = "expected one of: ";
  for (uint8_t i = 0; i < count_; ++i) {
    if (i > 0) message += ", ";
    message += '`';
    switch (expected_[i].kind) {
      case Kind::Keyword:
        message += text_of(static_cast<Keyword>(expected_[i].value));
        break;
      case Kind::Punct:
        message += static_cast<char>(expected_[i].value);
        break;
      case Kind::Operator:
        message += text_of(static_cast<Operator>(expected_[i].value));
        break;
    }
    message += '`';
  }
  return input.error(message);
}

namespace {

bool expected(ParseStream& input, std::string_view what) {
  std::string message = "expected `";
  message += what;
  message += '`';
  return input.error(message);
}

}  // namespace

bool expect_punct(ParseStream& input, char ch) {
  // The view points at the parameter `ch`, which lives long enough because `expected` copies it
  // into its message.
  if (!input.peek_punct(ch)) return expected(input, std::string_view(&ch, 1));
  input.take();
  return true;
}

bool expect_op(ParseStream& input, Operator op) {
  if (!input.peek_op(op)) return expected(input, text_of(op));
  input.take_op(op);
  return true;
}

bool expect_keyword(ParseStream& input, Keyword keyword) {
  if (!input.peek_keyword(keyword)) return expected(input, text_of(keyword));
  input.take();
  return true;
}

bool expect_ident(ParseStream& input) {
  // Peeks the token itself rather than using `peek_ident`, which would also accept reserved words.
  const Token* t = input.peek();
  if (t == nullptr || !t->is_ident() || is_reserved(t->keyword)) return input.error("expected identifier");
  input.take();
  return true;
}

bool eat_punct(ParseStream& input, char ch) {
  if (!input.peek_punct(ch)) return false;
  input.take();
  return true;
}

bool eat_op(ParseStream& input, Operator op) {
  if (!input.peek_op(op)) return false;
  input.take_op(op);
  return true;
}

bool eat_keyword(ParseStream& input, Keyword keyword) {
  if (!input.peek_keyword(keyword)) return false;
  input.take();
  return true;
}

}  // namespace pinfut
