// Source text through the lexer into the entry, as the compiler would call
// it: every `#[pinfut]` item of the file with its own arguments, and every
// top-level item (and the whole file as one item) with and without `?Send`.
// Each call must give the same output twice and an output the bridge can
// hand to the compiler.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "lexer/lexer.h"
#include "lib.h"
#include "support/expand_file.h"

namespace pinfut::fuzz {
namespace {

TokenStream checked_entry(const TokenStream& args, const TokenStream& item) {
  Call call = number_like_the_bridge(args, item);
  TokenStream output = pinfut::pinfut(call.args, call.item);
  TokenStream again = pinfut::pinfut(call.args, call.item);
  PINFUT_FUZZ_CHECK(identical(output, again), "two expansions of one input differ", &output, &again);
  check_output(call, output);
  return output;
}

}  // namespace
}  // namespace pinfut::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pinfut;
  if (size > fuzz::kMaxInputBytes) return 0;
  LexedSource lexed = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lexed.error) return 0;
  // The file walker recurses into inline modules, as the command-line tool
  // does, which refuses such files too.
  if (find_group_deeper_than(lexed.tokens, tools::kMaxNesting) == nullptr) {
    tools::expand_file(lexed.tokens, fuzz::checked_entry);
  }
  TokenStream send;
  send.push_back(TokenTree::punct_char('?', Spacing::Alone, Span()));
  send.push_back(TokenTree::ident("Send", Span()));
  std::vector<TokenStream> items = fuzz::split_items(lexed.tokens);
  if (items.size() > 1) items.push_back(lexed.tokens);
  for (const TokenStream& item : items) {
    fuzz::checked_entry({}, item);
    fuzz::checked_entry(send, item);
  }
  return 0;
}
