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

// The compiler lexes a call-site text as a source file of its own: text
// that starts with `-` could open a front matter block, and `#` then `!` a
// shebang line. `second` is the character after `first`, spaces skipped
// (0 at the end).
constexpr bool would_start_other_source(char first, char second) {
  return first == '-' || (first == '#' && second == '!');
}

// Whether text may hold `c` joint to the punctuation after it: `//` and
// `/*` start comments.
constexpr bool may_be_joint_in_text(char c) { return c != '/'; }

}  // namespace pinfut

#endif  // PINFUT_TOKEN_CHARS_H_
