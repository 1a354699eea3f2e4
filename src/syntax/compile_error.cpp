/*
 * Turns an error into tokens appended at the end of a buffer, with the message escaped so that a
 * quote or backslash in it cannot end the literal early.
 */
#include "syntax/compile_error.h"


namespace pinfut {

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      // Other bytes pass through unchanged, so multi-byte characters stay whole; `a"b` becomes
      // `"a\"b"`.
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

TokenRange to_compile_error(TokenBuffer& tokens, const Error& error) {
  // Taken before anything is appended, so the returned range covers exactly the new tokens.
  auto begin = static_cast<uint32_t>(tokens.size());
  tokens.add_op("::", error.start);
  tokens.add_ident("core", error.start);
  tokens.add_op("::", error.start);
  tokens.add_ident("compile_error", error.start);
  tokens.add_punct('!', Spacing::Alone, error.start);
  TokenId braces = tokens.open_group(Delimiter::Brace, error.end);
  tokens.add_literal(string_literal(error.message), error.end);
  tokens.close_group(braces);
  return {begin, static_cast<uint32_t>(tokens.size())};
}

}  // namespace pinfut
