// Properties of the items the parser accepts, for every top-level item of a
// lexed file:
// - the parsed item fits the layouts declared in node_kinds.def;
// - printing the parsed item gives its tokens back, spans included, less the
//   inner attributes at the start of its body, which the item drops;
// - parsing the printed item again prints the same;
// - an item without `async` comes out of the entry unchanged;
// - expanding twice gives the same output, the output parses as an item
//   again, expanding that changes nothing more, and the readable printing of
//   the output lexes back to the same tokens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expand/entry.h"
#include "expand/item.h"
#include "fuzz_support.h"
#include "lexer/lexer.h"
#include "support/rust_printer.h"
#include "syntax/layout_check.h"
#include "syntax/parse_stream.h"
#include "syntax/print.h"
#include "token/open_copies.h"

namespace pinfut::fuzz {
namespace {

// `range` parsed as the annotated item, printed back; nothing, and the
// error's message in `error`, when it does not parse.
std::optional<TokenRange> parse_and_print(Tree& tree, TokenRange range, std::string& error) {
  ParseStream input(tree, range);
  Item item;
  if (!parse_all(input, [&](ParseStream& s) { return Item::parse(s, item); })) {
    error = input.last_error().message;
    return std::nullopt;
  }
  std::string misfit = LayoutChecker().check(tree, item.node);
  PINFUT_FUZZ_CHECK(misfit.empty(), "the parsed item fits its layouts: " + misfit);
  return print(tree, item.node);
}

// A copy of `item` as the parser gives it back: the body (its last token, a
// brace group) without its leading `#![...]` attributes.
TokenRange without_inner_attributes(TokenBuffer& tokens, TokenRange item) {
  uint32_t body = item.begin;
  for (TokenId id : TokenLevel(tokens, item)) body = id.index;
  if (item.empty() || !tokens.at(body).is_group(Delimiter::Brace)) return tokens.add_copies(tokens, item);
  TokenRange content = tokens.content(TokenId{body});
  uint32_t skip = content.begin;
  while (skip + 2 < content.end && tokens.at(skip).is_punct('#') && tokens.at(skip + 1).is_punct('!') &&
         tokens.at(skip + 2).is_group(Delimiter::Bracket)) {
    skip = tokens.at(skip + 2).end;
  }
  TokenRange head = tokens.add_copies(tokens, {item.begin, body});
  TokenId copy = tokens.add_token_copy(TokenId{body});
  tokens.add_copies(tokens, {skip, content.end});
  tokens.close_group(copy);
  return {head.begin, static_cast<uint32_t>(tokens.size())};
}

// What re-lexing printed text gives: invisible groups have no text.
TokenRange without_invisible_groups(TokenBuffer& to, const TokenBuffer& from, TokenRange range) {
  OpenCopies open(to);
  auto begin = static_cast<uint32_t>(to.size());
  for (uint32_t i = range.begin;; ++i) {
    open.close_ending_by(i);
    if (i >= range.end) break;
    const Token& t = from.at(i);
    if (t.is_group(Delimiter::None)) continue;
    if (t.is_group()) {
      open.push(to.open_group(t.delimiter, t.span, t.origin), t.end);
    } else {
      to.add_copy(from, TokenId{i});
    }
  }
  return {begin, static_cast<uint32_t>(to.size())};
}

// Same tokens, where spacing is compared only where it matters: where
// another punctuation character follows at the same level that it could
// join (no operator contains the `'` of a lifetime). The engine keeps the
// spacing of an input `<` before the lifetimes it inserts, which the printed
// text cannot show.
bool same_meaning(const TokenBuffer& a, TokenRange ra, const TokenBuffer& b, TokenRange rb) {
  if (ra.size() != rb.size()) return false;
  // The ends of the groups of `a` open around the position.
  std::vector<uint32_t> ends = {ra.end};
  for (uint32_t k = 0; k < ra.size(); ++k) {
    const uint32_t i = ra.begin + k;
    while (ends.back() <= i) ends.pop_back();
    const Token& s = a.at(i);
    const Token& t = b.at(rb.begin + k);
    if (s.kind != t.kind || s.end - ra.begin != t.end - rb.begin) return false;
    switch (s.kind) {
      case TokenKind::Punct: {
        bool joinable = i + 1 < ends.back() && a.at(i + 1).is_punct() && !a.at(i + 1).is_punct('\'');
        if (s.punct != t.punct || (joinable && s.spacing != t.spacing)) return false;
        break;
      }
      case TokenKind::Group:
        if (s.delimiter != t.delimiter) return false;
        ends.push_back(s.end);
        break;
      case TokenKind::Ident:
      case TokenKind::Literal:
        if (!same_tokens(a, {i, i + 1}, b, {rb.begin + k, rb.begin + k + 1})) return false;
        break;
    }
  }
  return true;
}

void check_item(const TokenBuffer& file, TokenRange file_item) {
  Call call = number_like_the_bridge(file, {}, file_item);
  TokenBuffer& tokens = call.tokens;
  Tree tree(tokens);
  std::string error;
  std::optional<TokenRange> printed = parse_and_print(tree, call.item, error);
  if (!printed) return;
  TokenRange expected = without_inner_attributes(tokens, call.item);
  PINFUT_FUZZ_CHECK(identical(tokens, *printed, tokens, expected), "printing a parsed item loses or changes tokens",
                    Shown{&tokens, *printed}, Shown{&tokens, expected});
  std::optional<TokenRange> reprinted = parse_and_print(tree, *printed, error);
  PINFUT_FUZZ_CHECK(reprinted.has_value(), "a printed item does not parse again: " + error, Shown{&tokens, *printed});
  PINFUT_FUZZ_CHECK(identical(tokens, *reprinted, tokens, *printed), "printing is not stable",
                    Shown{&tokens, *printed}, Shown{&tokens, *reprinted});

  bool has_async = contains_ident(tokens, call.item, "async");
  auto send_begin = static_cast<uint32_t>(tokens.size());
  tokens.add_punct('?', Spacing::Alone, Span());
  tokens.add_ident("Send", Span());
  const TokenRange arg_lists[] = {call.args, {send_begin, static_cast<uint32_t>(tokens.size())}};
  for (TokenRange args : arg_lists) {
    TokenRange output = pinfut::pinfut(tokens, args, call.item);
    TokenRange again = pinfut::pinfut(tokens, args, call.item);
    const Shown shown{&tokens, output};
    PINFUT_FUZZ_CHECK(identical(tokens, output, tokens, again), "two expansions of one input differ", shown,
                      Shown{&tokens, again});
    PINFUT_FUZZ_CHECK(!is_compile_error(tokens, output), "an accepted item expands to an error", shown);
    if (!has_async) {
      PINFUT_FUZZ_CHECK(identical(tokens, output, tokens, expected), "an item without async changed", shown,
                        Shown{&tokens, expected});
    }
    PINFUT_FUZZ_CHECK(parse_and_print(tree, output, error).has_value(),
                      "an expansion does not parse as an item: " + error, shown);
    TokenRange twice = pinfut::pinfut(tokens, args, output);
    PINFUT_FUZZ_CHECK(identical(tokens, twice, tokens, output), "expanding an expansion changes it", shown,
                      Shown{&tokens, twice});
    LexedSource relexed = lex(tools::print_rust(tokens, output));
    PINFUT_FUZZ_CHECK(!relexed.error, "the printed expansion does not lex", shown);
    TokenBuffer visible_tokens;
    TokenRange visible = without_invisible_groups(visible_tokens, tokens, output);
    PINFUT_FUZZ_CHECK(same_meaning(relexed.tokens, relexed.range, visible_tokens, visible),
                      "the printed expansion lexes to other tokens", Shown{&visible_tokens, visible},
                      Shown{&relexed.tokens, relexed.range});
  }
}

}  // namespace
}  // namespace pinfut::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pinfut;
  if (size > fuzz::kMaxInputBytes) return 0;
  LexedSource lexed = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  for (TokenRange item : fuzz::split_items(lexed.tokens, lexed.range)) fuzz::check_item(lexed.tokens, item);
  return 0;
}
