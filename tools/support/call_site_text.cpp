/*
 * Rewrites the engine's output into the tokens the compiler would see. The entry's output goes
 * through a scan that copies it to the end of the same buffer, and each call-site text met on the
 * way is lexed in a scratch buffer, checked and appended in its place. Ranges are indices into
 * that one growing buffer, so the order of appends decides what a result range covers.
 */
#include "support/call_site_text.h"

#include "expand/entry.h"
#include "lexer/lexer.h"
#include "syntax/compile_error.h"
#include "token/chars.h"
#include "token/open_copies.h"

namespace pinfut::tools {
namespace {

bool cst_plain_ident(std::string_view text) {
  if (text.empty() || !is_ascii_ident_start(text[0])) return false;
  for (char c : text) {
    if (!is_ascii_ident_continue(c)) return false;
  }
  return true;
}

}  // namespace

bool lex_call_site_text(std::string_view text, TokenBuffer& out, std::string& error) {
  auto refuse = [&](std::string_view why) {
    error = "call-site text `" + std::string(text) + "` " + std::string(why);
    return false;
  };
  if (text.empty()) return refuse("is empty");
  // One leading `-` is enough to be refused, so `-> u8` fails here although it would lex as
  // ordinary punctuation.
  if (text[0] == '-' || text.starts_with("#!")) return refuse("would start a front matter block or a shebang");
  // The strictest edition: the text must lex in every crate.
  LexedSource lexed = lex(text, 0, Edition::Rust2024);
  if (lexed.error) return refuse("does not lex: " + lexed.error->message);
  // Stepping by one index, not to a group's end, also checks and respans the tokens nested inside
  // groups.
  for (uint32_t i = lexed.range.begin; i < lexed.range.end; ++i) {
    const Token& t = lexed.tokens.at(i);
    bool allowed = (t.is_ident() && !t.raw && cst_plain_ident(lexed.tokens.text(t))) || t.is_punct() ||
                   (t.is_group() && t.delimiter != Delimiter::None);
    if (!allowed) return refuse("holds `" + to_string(lexed.tokens, TokenId{i}) + "`");
    lexed.tokens.set_span(TokenId{i}, Span::call_site());
  }
  // Written back the one way the bridge writes tokens, the text must come
  // out as it is; a comment or other spacing would not.
  if (to_string(lexed.tokens, lexed.range) != text) return refuse("is not spaced as its tokens are written");
  // `out` is first touched here, after the last check, so a refused text leaves it as it was.
  out.add_copies(lexed.tokens, lexed.range);
  return true;
}

bool open_call_site_text(TokenBuffer& tokens, TokenRange range, TokenRange& opened, std::string& error) {
  bool any = false;
  for (uint32_t i = range.begin; i < range.end && !any; ++i) any = tokens.at(i).is_call_site_text();
  if (!any) {
    opened = range;
    return true;
  }
  auto begin = static_cast<uint32_t>(tokens.size());
  OpenCopies open(tokens);
  // The end test comes after the closing call, so that a group ending exactly at `range.end` is
  // still closed.
  for (uint32_t i = range.begin;; ++i) {
    open.close_ending_by(i);
    if (i >= range.end) break;
    if (tokens.at(i).is_call_site_text()) {
      // Lexing appends to the buffer that holds the text: read it first.
      std::string text(tokens.text(TokenId{i}));
      if (!lex_call_site_text(text, tokens, error)) return false;
      continue;
    }
    TokenId copy = tokens.add_token_copy(TokenId{i});
    // One text can become several tokens, so a copied group's end is unknown yet; it is pushed
    // with its source end and closed when `i` gets there.
    if (tokens[copy].is_group()) open.push(copy, tokens.at(i).end);
  }
  opened = {begin, static_cast<uint32_t>(tokens.size())};
  return true;
}

TokenRange expand_opened(TokenBuffer& tokens, TokenRange args, TokenRange item) {
  TokenRange output = pinfut::pinfut(tokens, args, item);
  TokenRange opened;
  std::string error;
  if (!open_call_site_text(tokens, output, opened, error)) {
    return to_compile_error(tokens, Error::at(Span::call_site(), "internal error in #[pinfut]: " + error));
  }
  return opened;
}

}  // namespace pinfut::tools
