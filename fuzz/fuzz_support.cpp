#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "lexer/lexer.h"
#include "support/expand_file.h"
#include "token/chars.h"

namespace pinfut::fuzz {

void fail(std::string_view what, const TokenStream* a, const TokenStream* b) {
  std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(what.size()), what.data());
  if (a != nullptr) std::fprintf(stderr, "  first:  %s\n", to_string(*a).c_str());
  if (b != nullptr) std::fprintf(stderr, "  second: %s\n", to_string(*b).c_str());
  std::abort();
}

namespace {

// A group's content is compared by the caller.
bool identical_shallow(const TokenTree& a, const TokenTree& b) {
  if (a.kind != b.kind || a.span != b.span || a.origin != b.origin) return false;
  if (a.is_group()) return a.delimiter == b.delimiter && a.stream.size() == b.stream.size();
  return a.same_tokens(b);
}

// Calls `visit(token)` on every token of `stream` in pre-order, without
// recursion.
template <class Visit>
void for_each_token(const TokenStream& stream, Visit visit) {
  std::vector<std::pair<const TokenStream*, size_t>> levels{{&stream, 0}};
  while (!levels.empty()) {
    auto& [tokens, next] = levels.back();
    if (next == tokens->size()) {
      levels.pop_back();
      continue;
    }
    const TokenTree& t = (*tokens)[next++];
    visit(t);
    if (t.is_group()) levels.push_back({&t.stream, 0});
  }
}

template <class Visit>
void for_each_token(TokenStream& stream, Visit visit) {
  std::vector<std::pair<TokenStream*, size_t>> levels{{&stream, 0}};
  while (!levels.empty()) {
    auto& [tokens, next] = levels.back();
    if (next == tokens->size()) {
      levels.pop_back();
      continue;
    }
    TokenTree& t = (*tokens)[next++];
    visit(t);
    if (t.is_group()) levels.push_back({&t.stream, 0});
  }
}

// `text` lexes to exactly one token of this kind, raw flag and text.
bool lexes_to_one(const std::string& text, TokenKind kind, bool raw, const std::string& expected) {
  LexedSource lexed = lex(text);
  if (lexed.error || lexed.tokens.size() != 1) return false;
  const TokenTree& t = lexed.tokens[0];
  return t.kind == kind && t.raw == raw && t.text == expected;
}

}  // namespace

bool identical(const TokenStream& a, const TokenStream& b) {
  return streams_match(a, b, [](const TokenStream& x, const TokenStream& y, size_t i) {
    return identical_shallow(x[i], y[i]);
  });
}

std::vector<TokenStream> split_items(const TokenStream& file) {
  std::vector<TokenStream> items;
  for (size_t i = 0; i < file.size();) {
    size_t end = tools::item_end(file, i);
    items.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(i), file.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return items;
}

bool is_compile_error(const TokenStream& output) {
  return output.size() == 8 && output[5].is_ident("compile_error") && output[7].is_group(Delimiter::Brace);
}

bool contains_ident(const TokenStream& stream, std::string_view text) {
  bool found = false;
  for_each_token(stream, [&](const TokenTree& t) { found = found || (t.is_ident() && t.text == text); });
  return found;
}

Call number_like_the_bridge(TokenStream args, TokenStream item) {
  Call call{std::move(args), std::move(item)};
  uint32_t next = 0;
  auto number = [&](TokenTree& t) {
    t.span = Span::input(next);
    t.origin = t.is_group() ? kNoOrigin : next;
    ++next;
  };
  for_each_token(call.args, number);
  for_each_token(call.item, number);
  return call;
}

void check_output(const Call& call, const TokenStream& output) {
  std::vector<const TokenTree*> inputs;
  for_each_token(call.args, [&](const TokenTree& t) { inputs.push_back(&t); });
  for_each_token(call.item, [&](const TokenTree& t) { inputs.push_back(&t); });
  auto span_ok = [&](Span s) {
    switch (s.location()) {
      case Span::Location::CallSite:
      case Span::Location::MixedSite:
        return true;
      case Span::Location::Input:
        return s.first() < inputs.size();
      case Span::Location::Join:
        return s.first() < inputs.size() && s.last() < inputs.size();
    }
    return false;
  };
  for_each_token(output, [&](const TokenTree& t) {
    std::string shown = to_string(t);
    PINFUT_FUZZ_CHECK(span_ok(t.span), "span names no input token: " + shown);
    if (t.origin != kNoOrigin) {
      PINFUT_FUZZ_CHECK(!t.is_group(), "a group has an origin");
      PINFUT_FUZZ_CHECK(t.origin < inputs.size(), "origin out of range: " + shown);
      const TokenTree& original = *inputs[t.origin];
      PINFUT_FUZZ_CHECK(original.same_tokens(t), "token with origin " + std::to_string(t.origin) +
                                                       " differs from that input token: " + shown + " vs " +
                                                       to_string(original));
      return;
    }
    switch (t.kind) {
      case TokenKind::Ident:
        PINFUT_FUZZ_CHECK(lexes_to_one((t.raw ? "r#" : "") + t.text, TokenKind::Ident, t.raw, t.text),
                          "made-up identifier the compiler refuses: " + shown);
        break;
      case TokenKind::Punct:
        PINFUT_FUZZ_CHECK(is_punct_char(t.punct), "made-up punctuation the compiler refuses");
        break;
      case TokenKind::Literal: {
        // The compiler's literal parser also takes a negative number.
        std::string text = t.text.size() > 1 && t.text[0] == '-' ? t.text.substr(1) : t.text;
        PINFUT_FUZZ_CHECK(lexes_to_one(text, TokenKind::Literal, false, text),
                          "made-up literal the compiler refuses: " + shown);
        break;
      }
      case TokenKind::Group:
        break;
    }
  });
}

}  // namespace pinfut::fuzz
