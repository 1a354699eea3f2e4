#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexer/lexer.h"
#include "support/expand_file.h"
#include "token/chars.h"
#include "token/open_copies.h"

namespace pinfut::fuzz {

// Does not return, so code after a failed check can rely on the property. A `Shown` with null
// `tokens` is left out of the message.
void fail(std::string_view what, Shown a, Shown b) {
  std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(what.size()), what.data());
  if (a.tokens != nullptr) std::fprintf(stderr, "  first:  %s\n", to_string(*a.tokens, a.range).c_str());
  if (b.tokens != nullptr) std::fprintf(stderr, "  second: %s\n", to_string(*b.tokens, b.range).c_str());
  std::abort();
}

namespace {

// `text` lexes to exactly one token of this kind, raw flag and text.
bool lexes_to_one(const std::string& text, TokenKind kind, bool raw, std::string_view expected) {
  // The size test comes first because `at` needs a token at `range.begin`; empty text has none.
  LexedSource lexed = lex(text);
  if (lexed.error || lexed.range.size() != 1) return false;
  const Token& t = lexed.tokens.at(lexed.range.begin);
  return t.kind == kind && t.raw == raw && lexed.tokens.text(t) == expected;
}

}  // namespace

// Stricter than `same_tokens`, since spans and origins must match too. The loop indexes `b` by the
// length of `ra`, so it relies on `same_tokens` having turned down ranges of unequal length.
bool identical(const TokenBuffer& a, TokenRange ra, const TokenBuffer& b, TokenRange rb) {
  if (!same_tokens(a, ra, b, rb)) return false;
  for (uint32_t k = 0; k < ra.size(); ++k) {
    const Token& s = a.at(ra.begin + k);
    const Token& t = b.at(rb.begin + k);
    if (s.span != t.span || s.origin != t.origin) return false;
  }
  return true;
}

std::vector<TokenRange> split_items(TokenBuffer& tokens, TokenRange file) {
  std::vector<TokenRange> items;
  // Progress comes only from `item_end`, which must return an index past `i` or the loop would not
  // finish.
  for (uint32_t i = file.begin; i < file.end;) {
    uint32_t end = tools::item_end(tokens, {i, file.end});
    items.push_back({i, end});
    i = end;
  }
  return items;
}

// The count is tested first: eight top-level tokens mean at least eight in the range, which keeps
// the fixed offsets 5 and 7 inside it.
bool is_compile_error(const TokenBuffer& tokens, TokenRange output) {
  // `:` `:` `core` `:` `:` `compile_error` `!` `{...}`, all leaves but the
  // last.
  return count_top_level(tokens, output) == 8 && tokens.is_word(TokenId{output.begin + 5}, "compile_error") &&
         tokens.at(output.begin + 7).is_group(Delimiter::Brace);
}

// Group contents follow their group in the same index range, so this flat scan also finds
// identifiers nested at any depth.
bool contains_ident(const TokenBuffer& tokens, TokenRange range, std::string_view text) {
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.at(i).is_ident() && tokens.text(TokenId{i}) == text) return true;
  }
  return false;
}

TokenRange add_numbered(TokenBuffer& to, const TokenBuffer& from, TokenRange range) {
  auto begin = static_cast<uint32_t>(to.size());
  OpenCopies open(to);
  for (uint32_t i = range.begin;; ++i) {
    open.close_ending_by(i);
    if (i >= range.end) break;
    const Token& t = from.at(i);
    auto index = static_cast<uint32_t>(to.size());
    Span span = Span::input(index);
    switch (t.kind) {
      case TokenKind::Ident:
        to.add_ident(from.text(t), span, t.raw, index);
        break;
      case TokenKind::Punct:
        to.add_punct(t.punct, t.spacing, span, index);
        break;
      case TokenKind::Literal:
        to.add_literal(from.text(t), span, index);
        break;
      case TokenKind::Group:
        open.push(to.open_group(t.delimiter, span, index), t.end);
        break;
    }
  }
  return {begin, static_cast<uint32_t>(to.size())};
}

// Arguments must be added before the item, since numbering continues from one to the other: 2
// argument tokens and 5 item tokens give the ranges {0, 2} and {2, 7}.
Call number_like_the_bridge(const TokenBuffer& from, TokenRange args, TokenRange item) {
  Call call;
  call.tokens.reserve(args.size() + item.size(), 0);
  call.args = add_numbered(call.tokens, from, args);
  call.item = add_numbered(call.tokens, from, item);
  return call;
}

void check_output(const Call& call, TokenRange output) {
  const TokenBuffer& tokens = call.tokens;
  const uint32_t inputs = call.input_count();
  auto span_ok = [&](Span s) {
    switch (s.location()) {
      case Span::Location::CallSite:
      case Span::Location::MixedSite:
        return true;
      case Span::Location::Input:
        return s.first() < inputs;
      case Span::Location::Join:
        return s.first() < inputs && s.last() < inputs;
    }
    return false;
  };
  for (uint32_t i = output.begin; i < output.end; ++i) {
    const Token& t = tokens.at(i);
    // A group shows as its delimiters alone: its content is checked token
    // by token.
    std::string shown = t.is_group() ? "group" : to_string(tokens, TokenId{i});
    PINFUT_FUZZ_CHECK(span_ok(t.span), "span names no input token: " + shown);
    if (t.origin != kNoOrigin) {
      PINFUT_FUZZ_CHECK(t.origin < inputs, "origin out of range: " + shown);
      const Token& original = tokens.at(t.origin);
      bool same = t.is_group() ? original.is_group(t.delimiter)
                               : !original.is_group() && same_tokens(tokens, {t.origin, t.origin + 1}, tokens, {i, i + 1});
      PINFUT_FUZZ_CHECK(same, "token with origin " + std::to_string(t.origin) + " differs from that input token: " +
                                  shown + " vs " + (original.is_group() ? "group" : to_string(tokens, TokenId{t.origin})));
      continue;
    }
    switch (t.kind) {
      case TokenKind::Ident: {
        std::string text(tokens.text(t));
        PINFUT_FUZZ_CHECK(lexes_to_one((t.raw ? "r#" : "") + text, TokenKind::Ident, t.raw, text),
                          "made-up identifier the compiler refuses: " + shown);
        break;
      }
      case TokenKind::Punct:
        PINFUT_FUZZ_CHECK(is_punct_char(t.punct), "made-up punctuation the compiler refuses");
        break;
      case TokenKind::Literal: {
        // The compiler's literal parser also takes a negative number.
        std::string text(tokens.text(t));
        if (text.size() > 1 && text[0] == '-') text.erase(0, 1);
        PINFUT_FUZZ_CHECK(lexes_to_one(text, TokenKind::Literal, false, text),
                          "made-up literal the compiler refuses: " + shown);
        break;
      }
      case TokenKind::Group:
        break;
    }
  }
}

}  // namespace pinfut::fuzz
