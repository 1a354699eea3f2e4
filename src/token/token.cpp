#include "token/token.h"

#include <utility>

namespace pinfut {

TokenTree TokenTree::ident(std::string_view text, Span span, bool raw) {
  TokenTree t;
  t.kind = TokenKind::Ident;
  t.text = text;
  t.raw = raw;
  t.span = span;
  return t;
}

TokenTree TokenTree::punct_char(char ch, Spacing spacing, Span span) {
  TokenTree t;
  t.kind = TokenKind::Punct;
  t.punct = ch;
  t.spacing = spacing;
  t.span = span;
  return t;
}

TokenTree TokenTree::literal(std::string_view text, Span span) {
  TokenTree t;
  t.kind = TokenKind::Literal;
  t.text = text;
  t.span = span;
  return t;
}

TokenTree TokenTree::group(Delimiter delimiter, TokenStream stream, Span span) {
  TokenTree t;
  t.kind = TokenKind::Group;
  t.delimiter = delimiter;
  t.stream = std::move(stream);
  t.span = span;
  return t;
}

bool TokenTree::same_tokens(const TokenTree& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case TokenKind::Ident:
      return raw == other.raw && text == other.text;
    case TokenKind::Punct:
      return punct == other.punct && spacing == other.spacing;
    case TokenKind::Literal:
      return text == other.text;
    case TokenKind::Group:
      return delimiter == other.delimiter && pinfut::same_tokens(stream, other.stream);
  }
  return false;
}

bool same_tokens(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].same_tokens(b[i])) return false;
  }
  return true;
}

void append_punct(TokenStream& out, std::string_view op, Span span) {
  for (size_t i = 0; i < op.size(); ++i) {
    out.push_back(TokenTree::punct_char(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
}

namespace {

void append_text(std::string& out, const TokenStream& stream);

void append_text(std::string& out, const TokenTree& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      if (t.raw) out += "r#";
      out += t.text;
      return;
    case TokenKind::Punct:
      out += t.punct;
      return;
    case TokenKind::Literal:
      out += t.text;
      return;
    case TokenKind::Group: {
      static constexpr const char* kOpen[] = {"(", "{", "[", ""};
      static constexpr const char* kClose[] = {")", "}", "]", ""};
      auto d = static_cast<int>(t.delimiter);
      out += kOpen[d];
      append_text(out, t.stream);
      out += kClose[d];
      return;
    }
  }
}

void append_text(std::string& out, const TokenStream& stream) {
  for (size_t i = 0; i < stream.size(); ++i) {
    append_text(out, stream[i]);
    bool joint = stream[i].is_punct() && stream[i].spacing == Spacing::Joint;
    if (i + 1 < stream.size() && !joint) out += ' ';
  }
}

}  // namespace

std::string to_string(const TokenTree& token) {
  std::string out;
  append_text(out, token);
  return out;
}

std::string to_string(const TokenStream& stream) {
  std::string out;
  append_text(out, stream);
  return out;
}

}  // namespace pinfut
