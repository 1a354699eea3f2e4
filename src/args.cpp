/*
 * Reads an optional `?Send` prefix, then accepts the arguments only if nothing is left in the
 * stream.
 */
#include "args.h"

namespace pinfut {

Result<kw::Send> kw::Send::parse(ParseStream& input) {
  if (!input.peek_ident("Send")) return input.error("expected `Send`");
  return kw::Send{input.advance().span};
}

Result<Args> Args::try_parse(ParseStream& input) {
  if (!input.peek_punct('?')) return Args{};
  input.advance();
  PINFUT_CHECK(kw::Send::parse(input));
  return Args{.no_send = true};
}

Result<Args> Args::parse(ParseStream& input) {
  Result<Args> args = try_parse(input);
  // A bare `Send` passes `try_parse` unconsumed as empty arguments; only the leftover token makes
  // it fail.
  if (!args.ok() || !input.is_empty()) return error();
  return args;
}

Error Args::error() { return Error::at(Span::call_site(), "expected #[pinfut] or #[pinfut(?Send)]"); }

}  // namespace pinfut
