// Source text through the lexer into the entry, as the compiler would call
// it: every `#[pinfut]` item of the file with its own arguments, and every
// top-level item (and the whole file as one item) with and without `?Send`.
// Each call must give the same output twice and an output the bridge can
// hand to the compiler.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "expand/entry.h"
#include "fuzz_support.h"
#include "lexer/lexer.h"
#include "support/expand_file.h"

namespace pinfut::fuzz {
namespace {

// The entry on the inputs renumbered as the bridge numbers them, in a buffer
// of their own; the output is copied back to `tokens`.
TokenRange checked_entry(TokenBuffer& tokens, TokenRange args, TokenRange item) {
  Call call = number_like_the_bridge(tokens, args, item);
  TokenRange output = pinfut::pinfut(call.tokens, call.args, call.item);
  TokenRange again = pinfut::pinfut(call.tokens, call.args, call.item);
  PINFUT_FUZZ_CHECK(identical(call.tokens, output, call.tokens, again), "two expansions of one input differ",
                    Shown{&call.tokens, output}, Shown{&call.tokens, again});
  check_output(call, output);
  return tokens.add_copies(call.tokens, output);
}

}  // namespace
}  // namespace pinfut::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pinfut;
  if (size > fuzz::kMaxInputBytes) return 0;
  LexedSource lexed = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  TokenBuffer& tokens = lexed.tokens;
  tools::expand_file(tokens, lexed.range, fuzz::checked_entry);
  auto send_begin = static_cast<uint32_t>(tokens.size());
  tokens.add_punct('?', Spacing::Alone, Span());
  tokens.add_ident("Send", Span());
  const TokenRange send = {send_begin, static_cast<uint32_t>(tokens.size())};
  std::vector<TokenRange> items = fuzz::split_items(tokens, lexed.range);
  if (items.size() > 1) items.push_back(lexed.range);
  for (TokenRange item : items) {
    fuzz::checked_entry(tokens, {}, item);
    fuzz::checked_entry(tokens, send, item);
  }
  return 0;
}
