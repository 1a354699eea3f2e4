// Character classes of the token model that several layers test: the ASCII
// identifier characters (the engine generates no other identifiers) and the
// characters the compiler accepts as one punctuation token.
#ifndef PINFUT_TOKEN_CHARS_H_
#define PINFUT_TOKEN_CHARS_H_

namespace pinfut {

constexpr bool is_ascii_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
constexpr bool is_ascii_ident_continue(char c) { return is_ascii_ident_start(c) || (c >= '0' && c <= '9'); }

constexpr bool is_punct_char(char c) {
  switch (c) {
    case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/': case '%': case '^':
    case '&': case '|': case '@': case '.': case ',': case ';': case ':': case '#': case '$': case '?': case '\'':
      return true;
    default:
      return false;
  }
}

}  // namespace pinfut

#endif  // PINFUT_TOKEN_CHARS_H_
