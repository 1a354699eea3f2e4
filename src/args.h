// The attribute's arguments: nothing (`#[pinfut]`, `#[pinfut()]`) or exactly
// `?Send` (`#[pinfut(?Send)]`).
#ifndef PINFUT_ARGS_H_
#define PINFUT_ARGS_H_

#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut {

namespace kw {
// The identifier `Send`, matched by text (it is not a Rust keyword).
struct Send {
  Span span;
  // "expected `Send`" at the current token when it is not there.
  static Result<Send> parse(ParseStream& input);
};
}  // namespace kw

struct Args {
  // The generated futures are not required to be `Send`.
  bool no_send = false;

  // The whole-stream grammar: an empty stream or `?` `Send`. Every other form
  // gives `error()`, never the finer message of `try_parse`.
  static Result<Args> parse(ParseStream& input);
  // Reads an optional `?Send` at the front of `input`, nothing else.
  static Result<Args> try_parse(ParseStream& input);
  // "expected #[pinfut] or #[pinfut(?Send)]" at the call site.
  static Error error();
};

}  // namespace pinfut

#endif  // PINFUT_ARGS_H_
