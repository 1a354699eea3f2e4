// `abi_buffers_from_source` (fuzz_support.h): today's lexer and token trees
// into the ABI's input records.
#include <utility>

#include "bridge/codec.h"
#include "fuzz_support.h"
#include "lexer/lexer.h"

namespace pinfut::fuzz {
namespace {

void put_u32(std::vector<uint8_t>& out, size_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_text(std::vector<uint8_t>& out, const std::string& text) {
  put_u32(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

// Pre-order, with an explicit stack of levels.
void flatten(const TokenStream& stream, std::vector<uint8_t>& out) {
  using bridge::Tag;
  std::vector<std::pair<const TokenStream*, size_t>> levels{{&stream, 0}};
  while (!levels.empty()) {
    auto& [tokens, next] = levels.back();
    if (next == tokens->size()) {
      levels.pop_back();
      if (!levels.empty()) out.push_back(static_cast<uint8_t>(Tag::Close));
      continue;
    }
    const TokenTree& t = (*tokens)[next++];
    switch (t.kind) {
      case TokenKind::Ident:
        out.push_back(static_cast<uint8_t>(Tag::Ident));
        out.push_back(t.raw ? 1 : 0);
        put_text(out, t.text);
        break;
      case TokenKind::Punct:
        out.push_back(static_cast<uint8_t>(Tag::Punct));
        out.push_back(static_cast<uint8_t>(t.punct));
        out.push_back(t.spacing == Spacing::Joint ? 1 : 0);
        break;
      case TokenKind::Literal:
        out.push_back(static_cast<uint8_t>(Tag::Literal));
        put_text(out, t.text);
        break;
      case TokenKind::Group:
        out.push_back(static_cast<uint8_t>(Tag::Open));
        out.push_back(static_cast<uint8_t>(t.delimiter));
        // Invalidates the structured binding; the loop reads it again.
        levels.push_back({&t.stream, 0});
        break;
    }
  }
}

}  // namespace

bool abi_buffers_from_source(std::string_view args_source, std::string_view item_source,
                             std::vector<uint8_t>& args_buffer, std::vector<uint8_t>& item_buffer) {
  args_buffer.clear();
  item_buffer.clear();
  LexedSource args = lex(args_source);
  if (args.error) return false;
  flatten(args.tokens, args_buffer);
  LexedSource item = lex(item_source);
  if (item.error) return false;
  flatten(item.tokens, item_buffer);
  return true;
}

}  // namespace pinfut::fuzz
