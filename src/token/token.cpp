#include "token/token.h"

#include <string_view>
#include <utility>

namespace pinfut {

namespace {

// Everything of a token but its group content.
TokenTree shallow_copy(const TokenTree& t) {
  TokenTree copy;
  copy.kind = t.kind;
  copy.punct = t.punct;
  copy.spacing = t.spacing;
  copy.raw = t.raw;
  copy.delimiter = t.delimiter;
  copy.span = t.span;
  copy.origin = t.origin;
  copy.text = t.text;
  return copy;
}

// Copies `from` into the empty `to` one level at a time. Each destination
// list is reserved to its final size before any of its elements is queued,
// so the queued pointers into it stay valid. The work list allocates only
// when there is nesting to copy.
void copy_stream(const TokenStream& from, TokenStream& to) {
  struct Pending {
    const TokenStream* from;
    TokenStream* to;
  };
  std::vector<Pending> pending;
  Pending next{&from, &to};
  while (true) {
    next.to->reserve(next.from->size());
    for (const TokenTree& t : *next.from) {
      next.to->push_back(shallow_copy(t));
      if (!t.stream.empty()) pending.push_back({&t.stream, &next.to->back().stream});
    }
    if (pending.empty()) return;
    next = pending.back();
    pending.pop_back();
  }
}

}  // namespace

void TokenTree::copy_content(const TokenStream& from) { copy_stream(from, stream); }


namespace {

void release_iteratively(TokenStream& stream) {
  std::vector<TokenStream> pending;
  pending.push_back(std::move(stream));
  while (!pending.empty()) {
    TokenStream tokens = std::move(pending.back());
    pending.pop_back();
    for (TokenTree& t : tokens) {
      if (!t.stream.empty()) pending.push_back(std::move(t.stream));
    }
  }
}

}  // namespace

// Nested streams are moved onto a work list before their owner dies, so every
// token destroyed here owns no group content and its destructor returns at
// once. Should the work list itself not fit in memory, what is left is
// destroyed the recursive way rather than not at all (built without
// exceptions, as the macro is, running out of memory aborts instead).
void TokenTree::release_content() noexcept {
  bool nested = false;
  for (const TokenTree& t : stream) nested = nested || !t.stream.empty();
  if (!nested) return;
#if defined(__cpp_exceptions)
  try {
    release_iteratively(stream);
  } catch (...) {
  }
#else
  release_iteratively(stream);
#endif
}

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

namespace {

bool same_leaf(const TokenTree& a, const TokenTree& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TokenKind::Ident:
      return a.raw == b.raw && a.text == b.text;
    case TokenKind::Punct:
      return a.punct == b.punct && a.spacing == b.spacing;
    case TokenKind::Literal:
      return a.text == b.text;
    case TokenKind::Group:
      return a.delimiter == b.delimiter && a.stream.size() == b.stream.size();
  }
  return false;
}

}  // namespace

bool TokenTree::same_tokens(const TokenTree& other) const {
  if (!same_leaf(*this, other)) return false;
  return !is_group() || pinfut::same_tokens(stream, other.stream);
}

bool same_tokens(const TokenStream& a, const TokenStream& b) {
  return streams_match(a, b, [](const TokenStream& x, const TokenStream& y, size_t i) { return same_leaf(x[i], y[i]); });
}

size_t count_token_trees(const TokenStream& stream) {
  size_t n = 0;
  std::vector<const TokenStream*> pending{&stream};
  while (!pending.empty()) {
    const TokenStream* s = pending.back();
    pending.pop_back();
    n += s->size();
    for (const TokenTree& t : *s) {
      if (t.is_group()) pending.push_back(&t.stream);
    }
  }
  return n;
}

const TokenTree* find_group_deeper_than(const TokenStream& stream, size_t max_depth) {
  struct Level {
    const TokenStream* tokens;
    size_t next;
  };
  std::vector<Level> levels{{&stream, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.tokens->size()) {
      levels.pop_back();
      continue;
    }
    const TokenTree& t = (*level.tokens)[level.next++];
    if (!t.is_group()) continue;
    if (levels.size() > max_depth) return &t;
    // Invalidates `level`; it is not used again in this iteration.
    levels.push_back({&t.stream, 0});
  }
  return nullptr;
}

void append_punct(TokenStream& out, std::string_view op, Span span) {
  for (size_t i = 0; i < op.size(); ++i) {
    out.push_back(TokenTree::punct_char(op[i], i + 1 < op.size() ? Spacing::Joint : Spacing::Alone, span));
  }
}

namespace {

constexpr std::string_view kOpen[] = {"(", "{", "[", ""};
constexpr std::string_view kClose[] = {")", "}", "]", ""};

void append_leaf(std::string& out, const TokenTree& t) {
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
    case TokenKind::Group:
      out += kOpen[static_cast<int>(t.delimiter)];
      return;
  }
}

// A group's content is printed on a stack of open levels; its closing
// delimiter when its level is done.
void append_text(std::string& out, const TokenStream& stream) {
  struct Level {
    const TokenStream* tokens;
    size_t next;
    std::string_view close;
  };
  std::vector<Level> levels{{&stream, 0, {}}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.tokens->size()) {
      out += level.close;
      levels.pop_back();
      continue;
    }
    if (level.next > 0) {
      const TokenTree& prev = (*level.tokens)[level.next - 1];
      if (!(prev.is_punct() && prev.spacing == Spacing::Joint)) out += ' ';
    }
    const TokenTree& t = (*level.tokens)[level.next++];
    append_leaf(out, t);
    // Invalidates `level`; it is not used again in this iteration.
    if (t.is_group()) levels.push_back({&t.stream, 0, kClose[static_cast<int>(t.delimiter)]});
  }
}

}  // namespace

std::string to_string(const TokenTree& token) {
  std::string out;
  append_leaf(out, token);
  if (token.is_group()) {
    append_text(out, token.stream);
    out += kClose[static_cast<int>(token.delimiter)];
  }
  return out;
}

std::string to_string(const TokenStream& stream) {
  std::string out;
  append_text(out, stream);
  return out;
}

}  // namespace pinfut
