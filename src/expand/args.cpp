/*
 * Parses the attribute's arguments by reading an optional `?Send` and then requiring the end of
 * the stream.
 */
#include "expand/args.h"

namespace pinfut {

bool kw::Send::parse(ParseStream& input, Send& out) {
  if (!input.peek_keyword(Keyword::Send)) return input.error("expected `Send`");
  out.span = input.tokens()[input.advance()].span;
  return true;
}

bool Args::try_parse(ParseStream& input, Args& out) {
  out = Args{};
  if (!input.peek_punct('?')) return true;
  input.advance();
  kw::Send send;
  if (!kw::Send::parse(input, send)) return false;
  out.no_send = true;
  return true;
}

bool Args::parse(ParseStream& input, Args& out) {
  // Tokens left after a good `?Send` fail here as well, and both failures end in the same message.
  if (!try_parse(input, out) || !input.is_empty()) {
    Error e = error();
    return input.error_at(e.start, e.message);
  }
  return true;
}

Error Args::error() { return Error::at(Span::call_site(), "expected #[pinfut] or #[pinfut(?Send)]"); }

}  // namespace pinfut
