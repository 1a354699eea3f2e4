// The rules a call-site text keeps: the text of a Text record, which the
// compiler lexes as a source file of its own and must give back exactly
// the tokens it stands for, without a diagnostic. Its characters and the
// starts and joins it refuses are declared in records.def (for the Rust
// layer's check too); this header turns them into the predicates that the
// template reader (quote/template.h, when the engine is compiled) and the
// encoder (call_site_text.h) both write by.
//
// A text holds ASCII identifiers (never raw), punctuation characters,
// lifetimes and visibly delimited groups, all at the call site, written
// with a space after every identifier, alone character and closing
// delimiter but the last, and none anywhere else. A joint character is
// written right before the next one and a lifetime's `'` right before its
// name, which is how the lexer gives them their spacing back.
#ifndef PINFUT_BRIDGE_CALL_SITE_TEXT_RULES_H_
#define PINFUT_BRIDGE_CALL_SITE_TEXT_RULES_H_

#include <cstddef>
#include <string_view>

#include "token/chars.h"

namespace pinfut::bridge {

// Runs of fewer tokens than this, none of them a group, are not worth a
// text: the compiler lexing text costs a call of its own.
inline constexpr size_t kMinTextTokens = 4;

// Whether a text may not start with `first` followed by `second` (spaces
// skipped; 0 at the end).
constexpr bool refused_text_start(char first, char second) {
#define PINFUT_TEXT_REFUSED_START(refused_first, refused_second) \
  if (first == (refused_first) && ((refused_second) == 0 || second == (refused_second))) return true;
#include "bridge/records.def"
  return false;
}

// Whether text may hold `c` joint to the punctuation after it.
constexpr bool may_be_joint_in_text(char c) {
#define PINFUT_TEXT_NEVER_JOINT(ch) \
  if (c == (ch)) return false;
#include "bridge/records.def"
  return true;
}

// Whether `c`, written right after a punctuation character, makes that one
// joint: the lexer's rule. A lifetime's `'` continues no operator.
constexpr bool joins_previous(char c) { return c != '\'' && is_punct_char(c); }

// An identifier text may hold: a plain ASCII identifier.
constexpr bool is_text_word(std::string_view text) {
  if (text.empty() || !is_ascii_ident_start(text[0])) return false;
  for (char c : text) {
    if (!is_ascii_ident_continue(c)) return false;
  }
  return true;
}

// What a piece of text is, for the space written after it.
enum class TextPiece : unsigned char { Word, AlonePunct, JointPunct, Open, Close };

constexpr bool space_after(TextPiece piece) {
  return piece == TextPiece::Word || piece == TextPiece::AlonePunct || piece == TextPiece::Close;
}

}  // namespace pinfut::bridge

#endif  // PINFUT_BRIDGE_CALL_SITE_TEXT_RULES_H_
