// The attribute's arguments: nothing (`#[pinfut]`, `#[pinfut()]`) or exactly
// `?Send` (`#[pinfut(?Send)]`).
#ifndef PINFUT_EXPAND_ARGS_H_
#define PINFUT_EXPAND_ARGS_H_

#include "syntax/parse_stream.h"
#include "token/error.h"

namespace pinfut {

namespace kw {
// The identifier `Send`, matched as a word (it is not a Rust keyword).
struct Send {
  Span span;
  // "expected `Send`" at the current token when it is not there.
  static bool parse(ParseStream& input, Send& out);
};
}  // namespace kw

struct Args {
  // The generated futures are not required to be `Send`.
  bool no_send = false;

  // The whole-stream grammar: an empty stream or `?` `Send`. Every other form
  // gives `error()`, never the finer message of `try_parse`.
  static bool parse(ParseStream& input, Args& out);
  // Reads an optional `?Send` at the front of `input`, nothing else.
  static bool try_parse(ParseStream& input, Args& out);
  // "expected #[pinfut] or #[pinfut(?Send)]" at the call site.
  static Error error();
};

}  // namespace pinfut

#endif  // PINFUT_EXPAND_ARGS_H_
