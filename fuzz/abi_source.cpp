// `append_abi_input` and `abi_buffers_from_source` (fuzz_support.h): tokens
// into the ABI's input records, which are in the same pre-order.
#include <string_view>

#include "bridge/codec.h"
#include "fuzz_support.h"
#include "lexer/lexer.h"

namespace pinfut::fuzz {
namespace {

// Turns lexed tokens into the flat byte records the ABI reads. The token range is walked once in
// index order, appending one record at a time: a tag byte, then flags or text, with text prefixed
// by its length as four little-endian bytes. Groups carry no length in the output; a stack of end
// indices decides when a Close record is due.
void put_u32(std::vector<uint8_t>& out, size_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_text(std::vector<uint8_t>& out, std::string_view text) {
  put_u32(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

void append_abi_input(const TokenBuffer& tokens, TokenRange range, std::vector<uint8_t>& out) {
  using bridge::Tag;
  // The ends of the groups open around the token being written.
  std::vector<uint32_t> open;
  for (uint32_t i = range.begin;; ++i) {
    while (!open.empty() && open.back() <= i) {
      out.push_back(static_cast<uint8_t>(Tag::Close));
      open.pop_back();
    }
    if (i >= range.end) break;
    const Token& t = tokens.at(i);
    switch (t.kind) {
      case TokenKind::Ident:
        out.push_back(static_cast<uint8_t>(Tag::Ident));
        out.push_back(t.raw ? 1 : 0);
        put_text(out, tokens.text(t));
        break;
      case TokenKind::Punct:
        out.push_back(static_cast<uint8_t>(Tag::Punct));
        out.push_back(static_cast<uint8_t>(t.punct));
        out.push_back(static_cast<uint8_t>(t.spacing));
        break;
      case TokenKind::Literal:
        out.push_back(static_cast<uint8_t>(Tag::Literal));
        put_text(out, tokens.text(t));
        break;
      case TokenKind::Group:
        out.push_back(static_cast<uint8_t>(Tag::Open));
        // The token model's codes are the format's (records.def).
        out.push_back(static_cast<uint8_t>(t.delimiter));
        open.push_back(t.end);
        break;
    }
  }
}

// Stops at the first text that fails to lex. When the item fails, `args_buffer` is already filled,
// so the buffers are a pair only after a true result.
bool abi_buffers_from_source(std::string_view args_source, std::string_view item_source,
                             std::vector<uint8_t>& args_buffer, std::vector<uint8_t>& item_buffer) {
  args_buffer.clear();
  item_buffer.clear();
  LexedSource args = lex(args_source);
  if (args.error) return false;
  append_abi_input(args.tokens, args.range, args_buffer);
  LexedSource item = lex(item_source);
  if (item.error) return false;
  append_abi_input(item.tokens, item.range, item_buffer);
  return true;
}

}  // namespace pinfut::fuzz
