#include "syntax/parse_stream.h"

#include <algorithm>
#include <array>

namespace pinfut {

bool ParseStream::peek_ident(std::string_view name, size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_ident(name);
}

bool ParseStream::peek_any_ident(size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_ident();
}

bool ParseStream::peek_punct(char ch, size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_punct(ch);
}

bool ParseStream::peek_op(std::string_view op, size_t ahead) const {
  for (size_t i = 0; i < op.size(); ++i) {
    const TokenTree* t = peek(ahead + i);
    if (t == nullptr || !t->is_punct(op[i])) return false;
    if (i + 1 < op.size() && t->spacing != Spacing::Joint) return false;
  }
  return !op.empty();
}

bool ParseStream::peek_group(Delimiter delimiter, size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_group(delimiter);
}

bool ParseStream::peek_literal(size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_literal();
}

bool ParseStream::peek_lifetime(size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_punct('\'') && t->spacing == Spacing::Joint && peek_any_ident(ahead + 1);
}

void ParseStream::take_into(Node& into, size_t n) {
  for (size_t i = 0; i < n && !is_empty(); ++i) into.push(advance());
}

ParseStream ParseStream::enter_group(const TokenTree& group) const {
  ParseStream inner(group.stream, group.span);
  inner.depth_ = depth_;
  return inner;
}

Error ParseStream::error(std::string_view message) const {
  if (is_empty()) return Error::at(end_span_, "unexpected end of input, " + std::string(message));
  return Error::at(peek()->span, std::string(message));
}

bool Lookahead::peek(bool matched, std::string_view description) {
  if (!matched) expected_.emplace_back(description);
  return matched;
}

bool Lookahead::peek_ident(std::string_view keyword) {
  return peek(input_->peek_ident(keyword), "`" + std::string(keyword) + "`");
}

bool Lookahead::peek_punct(char ch) {
  return peek(input_->peek_punct(ch), std::string("`") + ch + "`");
}

bool Lookahead::peek_op(std::string_view op) {
  return peek(input_->peek_op(op), "`" + std::string(op) + "`");
}

Error Lookahead::error() const {
  std::string message = "expected one of: ";
  for (size_t i = 0; i < expected_.size(); ++i) {
    if (i > 0) message += ", ";
    message += expected_[i];
  }
  return input_->error(message);
}

bool is_keyword(std::string_view text) {
  // Sorted for binary search. Weak keywords (`union`, `auto`, `default`,
  // `macro_rules`, `raw`, `safe`) and the edition-dependent `gen` are
  // identifiers to a macro, which cannot know the caller's edition.
  static constexpr std::array<std::string_view, 50> kKeywords = {
      "Self",    "abstract", "as",     "async",  "await", "become", "box",    "break",    "const",
      "continue", "crate",   "do",     "dyn",    "else",  "enum",   "extern", "false",    "final",
      "fn",      "for",      "if",     "impl",   "in",    "let",    "loop",   "macro",    "match",
      "mod",     "move",     "mut",    "override", "priv", "pub",   "ref",    "return",   "self",
      "static",  "struct",   "super",  "trait",  "true",  "try",    "type",   "typeof",   "unsafe",
      "unsized", "use",      "virtual", "where", "while"};
  // Every keyword but `Self` is two to eight lowercase letters; most
  // identifiers are turned away here without a comparison.
  if (text.size() < 2 || text.size() > 8) return false;
  if (text[0] < 'a' || text[0] > 'z') return text == "Self";
  return std::binary_search(kKeywords.begin(), kKeywords.end(), text);
}

Result<Ok> expect_punct(ParseStream& input, char ch, Node& into) {
  if (!input.peek_punct(ch)) return input.error(std::string("expected `") + ch + "`");
  into.push(input.advance());
  return Ok{};
}

Result<Ok> expect_op(ParseStream& input, std::string_view op, Node& into) {
  if (!input.peek_op(op)) return input.error("expected `" + std::string(op) + "`");
  input.take_into(into, op.size());
  return Ok{};
}

Result<Ok> expect_keyword(ParseStream& input, std::string_view keyword, Node& into) {
  if (!input.peek_ident(keyword)) return input.error("expected `" + std::string(keyword) + "`");
  into.push(input.advance());
  return Ok{};
}

Result<Ok> expect_ident(ParseStream& input, Node& into) {
  const TokenTree* t = input.peek();
  if (t == nullptr || !t->is_ident() || (!t->raw && is_keyword(t->text))) return input.error("expected identifier");
  into.push(input.advance());
  return Ok{};
}

bool eat_punct(ParseStream& input, char ch, Node& into) {
  if (!input.peek_punct(ch)) return false;
  into.push(input.advance());
  return true;
}

bool eat_op(ParseStream& input, std::string_view op, Node& into) {
  if (!input.peek_op(op)) return false;
  input.take_into(into, op.size());
  return true;
}

bool eat_keyword(ParseStream& input, std::string_view keyword, Node& into) {
  if (!input.peek_ident(keyword)) return false;
  into.push(input.advance());
  return true;
}

}  // namespace pinfut
