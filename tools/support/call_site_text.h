// The engine hands its fixed generated text over as call-site text tokens
// (`Token::is_call_site_text`), which the compiler lexes into the tokens
// they stand for. What reads the engine's output as the compiler receives it
// (the expanders, the tests, the fuzz targets) lexes each text the same way
// first, with the project's lexer, and holds it to its contract on the way.
#ifndef PINFUT_TOOLS_SUPPORT_CALL_SITE_TEXT_H_
#define PINFUT_TOOLS_SUPPORT_CALL_SITE_TEXT_H_

#include <string>
#include <string_view>

#include "token/token.h"

namespace pinfut::tools {

// Appends the tokens call-site text `text` lexes to to `out`, each at the
// call site and without an origin. Fails, appending nothing, with `error`
// naming the text, when it breaks its contract: it is empty, starts with `-`
// or `#!`, does not lex (in the strictest edition), lexes to anything but
// plain ASCII identifiers, punctuation characters, lifetimes and visibly
// delimited groups, or is not spaced as the bridge writes those tokens
// (which a comment, a shebang line or other spacing would show).
bool lex_call_site_text(std::string_view text, TokenBuffer& out, std::string& error);

// A copy of `range` of `tokens`, appended to it, in which every call-site
// text is replaced by the tokens it lexes to (`lex_call_site_text`); `range`
// itself when it holds no such text. Fails as `lex_call_site_text` does.
bool open_call_site_text(TokenBuffer& tokens, TokenRange range, TokenRange& opened, std::string& error);

// The attribute's entry (`pinfut::pinfut`) with its output opened so: the
// tokens the compiler gets. A text that breaks its contract is an internal
// error, given as the `compile_error!` the Rust layer would give for it.
TokenRange expand_opened(TokenBuffer& tokens, TokenRange args, TokenRange item);

}  // namespace pinfut::tools

#endif  // PINFUT_TOOLS_SUPPORT_CALL_SITE_TEXT_H_
