// Properties of the items the parser accepts, for every top-level item of a
// lexed file:
// - printing the parsed item gives its tokens back, spans included, less the
//   inner attributes at the start of its body, which the item drops;
// - parsing the printed item again prints the same;
// - an item without `async` comes out of the entry unchanged;
// - expanding twice gives the same output, the output parses as an item
//   again, expanding that changes nothing more, and the readable printing of
//   the output lexes back to the same tokens.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "lexer/lexer.h"
#include "lib.h"
#include "parse.h"
#include "support/rust_printer.h"

namespace pinfut::fuzz {
namespace {

Result<Item> parse_item(const TokenStream& tokens) { return parse_all(tokens, Span::call_site(), Item::parse); }

TokenStream print(const Item& item) {
  TokenStream out;
  item.to_tokens(out);
  return out;
}

// The item as the parser gives it back: the body (its last token, a brace
// group) without its leading `#![...]` attributes.
TokenStream without_inner_attributes(TokenStream item) {
  if (item.empty() || !item.back().is_group(Delimiter::Brace)) return item;
  TokenStream& body = item.back().stream;
  size_t skip = 0;
  while (skip + 2 < body.size() && body[skip].is_punct('#') && body[skip + 1].is_punct('!') &&
         body[skip + 2].is_group(Delimiter::Bracket)) {
    skip += 3;
  }
  body.erase(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(skip));
  return item;
}

// What re-lexing printed text gives: invisible groups have no text.
TokenStream without_invisible_groups(const TokenStream& stream) {
  TokenStream out;
  struct Level {
    const TokenStream* tokens;
    size_t next;
    TokenStream* into;
  };
  std::vector<Level> levels{{&stream, 0, &out}};
  // Destination streams live in `out` and are only appended to at the end
  // of the innermost open level, so the pointers stay valid.
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.tokens->size()) {
      levels.pop_back();
      continue;
    }
    const TokenTree& t = (*level.tokens)[level.next++];
    TokenStream* into = level.into;
    if (t.is_group(Delimiter::None)) {
      levels.push_back({&t.stream, 0, into});
    } else if (t.is_group()) {
      into->push_back(TokenTree::group(t.delimiter, {}, t.span));
      levels.push_back({&t.stream, 0, &into->back().stream});
    } else {
      into->push_back(t);
    }
  }
  return out;
}

// The spacing of a punctuation character matters only where another one
// follows that it could join (no operator contains the `'` of a lifetime).
bool spacing_matters(const TokenStream& stream, size_t i) {
  return i + 1 < stream.size() && stream[i + 1].is_punct() && !stream[i + 1].is_punct('\'');
}

// Same tokens, where spacing is compared only where it matters: the engine
// keeps the spacing of an input `<` before the lifetimes it inserts, which the
// printed text cannot show.
bool same_meaning(const TokenStream& a, const TokenStream& b) {
  return streams_match(a, b, [](const TokenStream& x, const TokenStream& y, size_t i) {
    const TokenTree& s = x[i];
    const TokenTree& t = y[i];
    switch (s.kind) {
      case TokenKind::Punct:
        return s.punct == t.punct && (!spacing_matters(x, i) || s.spacing == t.spacing);
      case TokenKind::Group:
        return s.delimiter == t.delimiter;
      case TokenKind::Ident:
      case TokenKind::Literal:
        return s.same_tokens(t);
    }
    return false;
  });
}

void check_item(const TokenStream& file_item, const TokenStream& send) {
  Call call = number_like_the_bridge({}, file_item);
  Result<Item> parsed = parse_item(call.item);
  if (!parsed.ok()) return;
  TokenStream printed = print(*parsed);
  TokenStream expected = without_inner_attributes(call.item);
  PINFUT_FUZZ_CHECK(identical(printed, expected), "printing a parsed item loses or changes tokens", &printed,
                    &expected);
  Result<Item> reparsed = parse_item(printed);
  PINFUT_FUZZ_CHECK(reparsed.ok(), "a printed item does not parse again: " + reparsed.error().message, &printed);
  TokenStream reprinted = print(*reparsed);
  PINFUT_FUZZ_CHECK(identical(reprinted, printed), "printing is not stable", &printed, &reprinted);

  bool has_async = contains_ident(call.item, "async");
  const TokenStream* const arg_lists[] = {&call.args, &send};
  for (const TokenStream* args : arg_lists) {
    TokenStream output = pinfut::pinfut(*args, call.item);
    TokenStream again = pinfut::pinfut(*args, call.item);
    PINFUT_FUZZ_CHECK(identical(output, again), "two expansions of one input differ", &output, &again);
    PINFUT_FUZZ_CHECK(!is_compile_error(output), "an accepted item expands to an error", &output);
    if (!has_async) {
      PINFUT_FUZZ_CHECK(identical(output, expected), "an item without async changed", &output, &expected);
    }
    Result<Item> expanded = parse_item(output);
    PINFUT_FUZZ_CHECK(expanded.ok(), "an expansion does not parse as an item: " + expanded.error().message,
                      &output);
    TokenStream twice = pinfut::pinfut(*args, output);
    PINFUT_FUZZ_CHECK(identical(twice, output), "expanding an expansion changes it", &output, &twice);
    LexedSource relexed = lex(tools::print_rust(output));
    PINFUT_FUZZ_CHECK(!relexed.error, "the printed expansion does not lex", &output);
    TokenStream visible = without_invisible_groups(output);
    PINFUT_FUZZ_CHECK(same_meaning(relexed.tokens, visible), "the printed expansion lexes to other tokens",
                      &visible, &relexed.tokens);
  }
}

}  // namespace
}  // namespace pinfut::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pinfut;
  if (size > fuzz::kMaxInputBytes) return 0;
  LexedSource lexed = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  TokenStream send;
  send.push_back(TokenTree::punct_char('?', Spacing::Alone, Span()));
  send.push_back(TokenTree::ident("Send", Span()));
  for (const TokenStream& item : fuzz::split_items(lexed.tokens)) fuzz::check_item(item, send);
  return 0;
}
