#include "lexer/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pinfut {
namespace {

// An expected token; a group holds its content.
struct Tok {
  // The kind decides which of the other fields `append` reads: `text` for identifiers, literals
  // and call-site text, `raw` for identifiers, `punct` and `spacing` for punctuation, `delimiter`
  // and `content` for groups. The rest keep their defaults and have no effect.
  TokenKind kind = TokenKind::Punct;
  std::string text;
  char punct = 0;
  Spacing spacing = Spacing::Alone;
  bool raw = false;
  Delimiter delimiter = Delimiter::Parenthesis;
  std::vector<Tok> content;
};
using Toks = std::vector<Tok>;

Tok leaf(TokenKind kind, std::string_view text, char punct = 0, Spacing spacing = Spacing::Alone, bool raw = false) {
  Tok t;
  t.kind = kind;
  t.text = text;
  t.punct = punct;
  t.spacing = spacing;
  t.raw = raw;
  return t;
}
Tok id(std::string_view text) { return leaf(TokenKind::Ident, text); }
// The text is the name without its `r#`: `r#type` is expected as `raw("type")`.
Tok raw(std::string_view text) { return leaf(TokenKind::Ident, text, 0, Spacing::Alone, true); }
Tok alone(char ch) { return leaf(TokenKind::Punct, "", ch); }
// For a character that the next punctuation follows with nothing between: `+=` is `joint('+'),
// alone('=')`.
Tok joint(char ch) { return leaf(TokenKind::Punct, "", ch, Spacing::Joint); }
Tok lit(std::string_view text) { return leaf(TokenKind::Literal, text); }
Tok group(Delimiter d, Toks content) {
  Tok t;
  t.kind = TokenKind::Group;
  t.delimiter = d;
  t.content = std::move(content);
  return t;
}
Tok paren(Toks s) { return group(Delimiter::Parenthesis, std::move(s)); }
Tok bracket(Toks s) { return group(Delimiter::Bracket, std::move(s)); }
Tok brace(Toks s) { return group(Delimiter::Brace, std::move(s)); }

void append(TokenBuffer& out, const Toks& toks) {
  for (const Tok& t : toks) {
    switch (t.kind) {
      case TokenKind::Ident:
        out.add_ident(t.text, Span(), t.raw);
        break;
      case TokenKind::Punct:
        out.add_punct(t.punct, t.spacing, Span());
        break;
      case TokenKind::Literal:
        out.add_literal(t.text, Span());
        break;
      case TokenKind::Group: {
        TokenId g = out.open_group(t.delimiter, Span());
        append(out, t.content);
        out.close_group(g);
        break;
      }
    }
  }
}

// The expected tokens in a buffer of their own.
struct Expected {
  explicit Expected(const Toks& toks) {
    append(tokens, toks);
    // The buffer starts empty and holds only these tokens, so the range is the whole of it.
    range = {0, static_cast<uint32_t>(tokens.size())};
  }
  TokenBuffer tokens;
  TokenRange range;
};

// Token structure spelled out, so that a failure shows kinds, spacing and
// raw flags rather than printed Rust.
std::string describe(const TokenBuffer& tokens, TokenRange range) {
  static constexpr const char* kOpen[] = {"(", "{", "[", "<none>"};
  std::string out;
  // The ends of the groups open around the token being described.
  std::vector<uint32_t> open;
  bool first = true;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    const Token& t = tokens.at(i);
    if (!first) out += ' ';
    first = false;
    switch (t.kind) {
      case TokenKind::Ident:
        out += (t.raw ? "Raw(" : "Ident(") + std::string(tokens.text(t)) + ")";
        break;
      case TokenKind::Punct:
        out += std::string("Punct(") + t.punct + (t.spacing == Spacing::Joint ? " joint)" : ")");
        break;
      case TokenKind::Literal:
        out += "Literal(" + std::string(tokens.text(t)) + ")";
        break;
      case TokenKind::Group:
        out += std::string("Group") + kOpen[static_cast<int>(t.delimiter)];
        open.push_back(t.end);
        first = true;
        break;
    }
    while (!open.empty() && open.back() == i + 1) {
      out += "]";
      open.pop_back();
      first = false;
    }
  }
  return out;
}

std::string describe(const LexedSource& lexed) { return describe(lexed.tokens, lexed.range); }
std::string describe(const Expected& expected) { return describe(expected.tokens, expected.range); }

// The expected side has only default spans and the lexed side has input spans, so this comparison
// has to be one of structure, text and spacing, not of position.
bool same(const LexedSource& lexed, const Expected& expected) {
  return same_tokens(lexed.tokens, lexed.range, expected.tokens, expected.range);
}

// The tokens at the top level of a lexed source.
std::vector<TokenId> top_level(const LexedSource& lexed) {
  std::vector<TokenId> out;
  // `TokenLevel` steps from one token to its next sibling, so a group counts once and its content
  // is passed over.
  for (TokenId id : TokenLevel(lexed.tokens, lexed.range)) out.push_back(id);
  return out;
}

// Uses EXPECT because an ASSERT can only return from a void function; the caller therefore goes on
// after a failure with whatever was lexed. The message reads `out.error` only when the expectation
// fails, which is exactly when an error is present.
LexedSource lex_ok(std::string_view input) {
  LexedSource out = lex(input);
  EXPECT_FALSE(out.error.has_value()) << "input: " << input << "\nerror: " << out.error->position.line << ":"
                                      << out.error->position.column << " " << out.error->message;
  return out;
}

// Printing tokens and lexing the text again gives the same tokens. (The
// leading space keeps a printed `#!` from reading as a shebang line.)
void expect_reprints(std::string_view input, const LexedSource& lexed) {
  std::string printed = " " + to_string(lexed.tokens, lexed.range);
  LexedSource again = lex(printed);
  // Leaves this helper only, not the calling test, so the remaining cases of the caller still run.
  ASSERT_FALSE(again.error.has_value()) << "input: " << input << "\nprinted: " << printed;
  // Compares tokens, not text: the printed form may space things differently from the input, but
  // spacing flags, raw flags and grouping must survive the round trip.
  EXPECT_TRUE(same_tokens(again.tokens, again.range, lexed.tokens, lexed.range))
      << "input: " << input << "\nprinted: " << printed << "\nrelexed: " << describe(again);
}

// The whole input is also the expected text, so a case fails if a suffix, a closing hash or the
// trailing dot of `1.` is split off or altered.
TEST(Lexer, EveryLiteralFormIsOneTokenKeptAsWritten) {
  const std::string_view cases[] = {
      // integers and floats
      "0", "123", "1_000_000", "0x1F", "0xdead_BEEF", "0o777", "0b1010_1010", "1u8", "0x1i32", "7usize",
      "1_u8", "1f32", "1suffix", "1.", "0.1", "1.0f64", "1e10", "1E-3", "2.5e+7", "1e_3", "3.14_15",
      // chars and bytes
      "'a'", "'\\n'", "'\\''", "'\"'", "'\\\\'", "'\\0'", "'\\x7f'", "'\\u{1F600}'", "'\\u{10_FFFF}'",
      "'\xF0\x9F\x98\x80'", "'a'suffix", "b'x'", "b'\\xff'", "b'\\''",
      // strings
      "\"\"", "\"plain\"", "\"esc \\n\\t\\r\\0\\\\\\\"\\'\"", "\"\\x41\\u{e9}\"", "\"a\\\n   b\"", "\"multi\nline\"",
      "\"caf\xC3\xA9\"", "\"s\"suffix", "b\"bytes\\xff\\n\"", "c\"c\\xff\\u{e9}\"", "c\"x\"suffix",
      // raw strings
      "r\"\\n is two chars\"", "r#\"has \"quotes\"\"#", "r##\"a\"#b\"##", "r\"\"", "r#\"\"#s", "br\"raw\"",
      "br##\"x\"#\"##", "cr\"c\"", "cr#\"c\"#",
  };
  for (std::string_view input : cases) {
    LexedSource out = lex_ok(input);
    EXPECT_TRUE(same(out, Expected({lit(input)}))) << "input: " << input << "\ngot: " << describe(out);
  }
}

struct SequenceCase {
  std::string_view input;
  Toks expected;
};

// Each case is checked twice: against the hand-written tokens, then by printing and lexing again.
// A mismatch in the first check does not stop the second or the later cases.
void check_sequences(const std::vector<SequenceCase>& cases) {
  for (const SequenceCase& c : cases) {
    LexedSource out = lex_ok(c.input);
    Expected expected(c.expected);
    EXPECT_TRUE(same(out, expected)) << "input: " << c.input << "\nexpected: " << describe(expected)
                                     << "\ngot: " << describe(out);
    expect_reprints(c.input, out);
  }
}

// A dot belongs to the number unless another dot or the start of an identifier follows. So `1.` is
// one float, while `1..2` gives `1`, two dots and `2`, and `1.e3` gives `1`, a dot and the
// identifier `e3` rather than a float with an exponent.
TEST(Lexer, NumbersNextToDotsSplitAsTheCompilerSplitsThem) {
  check_sequences({
      {.input = "1..2", .expected = {lit("1"), joint('.'), alone('.'), lit("2")}},
      {.input = "0..=9", .expected = {lit("0"), joint('.'), joint('.'), alone('='), lit("9")}},
      {.input = "1.foo()", .expected = {lit("1"), alone('.'), id("foo"), paren({})}},
      {.input = "1.e3", .expected = {lit("1"), alone('.'), id("e3")}},
      // The parser, not the lexer, splits a tuple index like `0.1`.
      {.input = "x.0.1", .expected = {id("x"), alone('.'), lit("0.1")}},
      {.input = "x.0", .expected = {id("x"), alone('.'), lit("0")}},
      {.input = "-1", .expected = {alone('-'), lit("1")}},
      {.input = "1.0.max", .expected = {lit("1.0"), alone('.'), id("max")}},
  });
}

// A quote starts a character literal if another quote closes it right after one character,
// otherwise a lifetime: `'a'` is a literal and `'a+'b` is two lifetimes around a `+`. That `+` is
// Alone, since the quote of a lifetime does not count as punctuation for the character before it.
// Letters such as `br` or `cr` are plain identifiers when neither a quote nor a hash follows.
TEST(Lexer, IdentifiersRawIdentifiersAndLifetimes) {
  // The string holding the two-byte letters is cut before its final `e` because a C++ hex escape
  // takes every hex digit that follows; unsplit, `\x9F` would swallow the `e`.
  check_sequences({
      {.input = "r#type r#x x", .expected = {raw("type"), raw("x"), id("x")}},
      {.input = "_ _x x_1", .expected = {id("_"), id("_x"), id("x_1")}},
      {.input = "gr\xC3\xB6\xC3\x9F" "e \xCE\xB1\xCE\xB2", .expected = {id("gr\xC3\xB6\xC3\x9F" "e"), id("\xCE\xB1\xCE\xB2")}},
      {.input = "r b br c cr", .expected = {id("r"), id("b"), id("br"), id("c"), id("cr")}},
      {.input = "&'a T", .expected = {alone('&'), joint('\''), id("a"), id("T")}},
      {.input = "'static '_", .expected = {joint('\''), id("static"), joint('\''), id("_")}},
      {.input = "'r#a", .expected = {joint('\''), raw("a")}},
      {.input = "'outer: loop", .expected = {joint('\''), id("outer"), alone(':'), id("loop")}},
      {.input = "'a'", .expected = {lit("'a'")}},
      {.input = "<'a,'b>", .expected = {alone('<'), joint('\''), id("a"), alone(','), joint('\''), id("b"), alone('>')}},
      {.input = "'a+'b", .expected = {joint('\''), id("a"), alone('+'), joint('\''), id("b")}},
  });
}

// Only adjacent punctuation makes a character Joint. A delimiter or a literal does not, so `=()`
// and `="s"` both start with an Alone `=`, and an empty comment between two characters is enough
// to part them. In `%^|!,` each character but the last is Joint.
TEST(Lexer, PunctuationIsJointOnlyBeforeAdjacentPunctuation) {
  check_sequences({
      {.input = "a+=b", .expected = {id("a"), joint('+'), alone('='), id("b")}},
      {.input = "&&x", .expected = {joint('&'), alone('&'), id("x")}},
      {.input = "< -", .expected = {alone('<'), alone('-')}},
      {.input = "a::b->c", .expected = {id("a"), joint(':'), alone(':'), id("b"), joint('-'), alone('>'), id("c")}},
      {.input = "x?;", .expected = {id("x"), joint('?'), alone(';')}},
      {.input = "$x #y @z ~w", .expected = {alone('$'), id("x"), alone('#'), id("y"), alone('@'), id("z"), alone('~'),
                                             id("w")}},
      {.input = "%^|!,", .expected = {joint('%'), joint('^'), joint('|'), joint('!'), alone(',')}},
      {.input = "a/b/=c", .expected = {id("a"), alone('/'), id("b"), joint('/'), alone('='), id("c")}},
      {.input = "+/**/=", .expected = {alone('+'), alone('=')}},
      {.input = "+// c\n=", .expected = {alone('+'), alone('=')}},
      {.input = "=()", .expected = {alone('='), paren({})}},
      {.input = "=\"s\"", .expected = {alone('='), lit("\"s\"")}},
      {.input = "#![a]", .expected = {joint('#'), alone('!'), bracket({id("a")})}},
  });
}

TEST(Lexer, DelimitersFormGroups) {
  check_sequences({
      {.input = "f(a, [b], {c})",
       .expected = {id("f"), paren({id("a"), alone(','), bracket({id("b")}), alone(','), brace({id("c")})})}},
      {.input = "(()[]{})", .expected = {paren({paren({}), bracket({}), brace({})})}},
  });
}

TEST(Lexer, CommentsAreDroppedAndDocCommentsBecomeAttributes) {
  auto outer = [](std::string_view text) { return Toks{alone('#'), bracket({id("doc"), alone('='), lit(text)})}; };
  auto inner = [](std::string_view text) {
    return Toks{alone('#'), alone('!'), bracket({id("doc"), alone('='), lit(text)})};
  };
  check_sequences({
      {.input = "a // line\nb", .expected = {id("a"), id("b")}},
      {.input = "a /* x /* nested */ y */ b", .expected = {id("a"), id("b")}},
      {.input = "//// four\n/***/ /**/ /*** stars */ //", .expected = {}},
      {.input = "/// outer", .expected = outer("\" outer\"")},
      {.input = "///", .expected = outer("\"\"")},
      {.input = "///x\r\n", .expected = outer("\"x\"")},
      {.input = "//! inner", .expected = inner("\" inner\"")},
      {.input = "/** block */", .expected = outer("\" block \"")},
      {.input = "/*! inner block */", .expected = inner("\" inner block \"")},
      {.input = "/*!*/", .expected = inner("\"\"")},
      {.input = "/** a\n * b */", .expected = outer("\" a\\n * b \"")},
      {.input = "/** a /* nested */ b */", .expected = outer("\" a /* nested */ b \"")},
      {.input = "/// it's \"q\" \\ \t", .expected = outer("\" it\\'s \\\"q\\\" \\\\ \\t\"")},
      // Printable non-ASCII stays; invisible and combining characters are escaped.
      {.input = "/// caf\xC3\xA9 \xE2\x80\x8B e\xCC\x81 \x7F",
       .expected = outer("\" caf\xC3\xA9 \\u{200b} e\\u{301} \\u{7f}\"")},
      {.input = "fn f() { /// x\n}", .expected = {id("fn"), id("f"), paren({}), brace(outer("\" x\""))}},
  });
}

TEST(Lexer, DocCommentTokensShareTheCommentSpan) {
  LexedSource out = lex_ok("a /// doc\nb");
  std::vector<TokenId> level = top_level(out);
  // `a`, the `#`, the bracket group and `b`; the tokens inside the bracket are not at this level.
  ASSERT_EQ(level.size(), 4u);
  Span doc = out.tokens[level[1]].span;
  EXPECT_EQ(out.tokens[level[2]].span, doc);
  TokenRange content = out.tokens.content(level[2]);
  EXPECT_EQ(content.size(), 3u);
  for (uint32_t i = content.begin; i < content.end; ++i) EXPECT_EQ(out.tokens.at(i).span, doc);
  // `lex_ok` numbers spans from 0, so a span's first index is directly an index into `ranges`.
  EXPECT_EQ(out.ranges[doc.first()].begin.column, 3u);
  // `/// doc` is seven characters starting at column 3, so its exclusive end is column 10, where
  // the newline stands.
  EXPECT_EQ(out.ranges[doc.first()].end.column, 10u);
  // One range each for `a`, the whole comment and `b`, although the comment gives five tokens:
  // `#`, the group, and three inside it.
  EXPECT_EQ(out.ranges.size(), 3u);
}

// What follows `#!` decides whether the first line is dropped. Ordinary comments and line ends are
// looked past, so `#!` with a `[` on a later line is still an attribute. A doc comment counts as a
// token, so in `#! /// doc` the line is dropped and only `[x]` remains. With a space in front,
// `#!x` is not at the start and lexes normally.
TEST(Lexer, SkipsByteOrderMarkAndShebang) {
  check_sequences({
      {.input = "\xEF\xBB\xBF" "fn", .expected = {id("fn")}},
      {.input = "#!/usr/bin/env run\nfn", .expected = {id("fn")}},
      {.input = "\xEF\xBB\xBF#!/bin/x", .expected = {}},
      {.input = "#![allow(x)]", .expected = {joint('#'), alone('!'), bracket({id("allow"), paren({id("x")})})}},
      {.input = "#! // c\n /* c */ [x]", .expected = {joint('#'), alone('!'), bracket({id("x")})}},
      {.input = "#! /// doc\n[x]", .expected = {bracket({id("x")})}},
      {.input = " #!x", .expected = {joint('#'), alone('!'), id("x")}},
  });
  // The mark takes three bytes of offset but no column. The literal is split because the `f` of
  // `fn` is a hex digit and would otherwise join the last escape.
  LexedSource out = lex_ok("\xEF\xBB\xBF" "fn");
  EXPECT_EQ(out.ranges[0].begin.column, 1u);
  EXPECT_EQ(out.ranges[0].begin.offset, 3u);
}

// The range of the token reached by following `path` (indices into nested
// group streams).
struct PositionCase {
  std::string_view input;
  // `{1, 0}` means the first token inside the second top-level token. It needs at least one index,
  // because the token starts out invalid.
  std::vector<size_t> path;
  // Written as line, column, offset, with `end` exclusive.
  SourcePosition begin;
  SourcePosition end;
};

TEST(Lexer, RangesGiveLinesColumnsInCharactersAndOffsets) {
  const PositionCase cases[] = {
      {.input = "a\n  bc", .path = {1}, .begin = {2, 3, 4}, .end = {2, 5, 6}},
      {.input = "\xC3\xA9 x", .path = {1}, .begin = {1, 3, 3}, .end = {1, 4, 4}},
      {.input = "\"\xF0\x9F\x98\x80\" x", .path = {1}, .begin = {1, 5, 7}, .end = {1, 6, 8}},
      {.input = "\"a\nbc\" d", .path = {0}, .begin = {1, 1, 0}, .end = {2, 4, 6}},
      {.input = "\"a\nbc\" d", .path = {1}, .begin = {2, 5, 7}, .end = {2, 6, 8}},
      {.input = "f(\n  x)", .path = {1}, .begin = {1, 2, 1}, .end = {2, 5, 7}},
      {.input = "f(\n  x)", .path = {1, 0}, .begin = {2, 3, 5}, .end = {2, 4, 6}},
      {.input = " 'ab", .path = {0}, .begin = {1, 2, 1}, .end = {1, 3, 2}},
      {.input = " 'ab", .path = {1}, .begin = {1, 3, 2}, .end = {1, 5, 4}},
      {.input = "/* \xC3\xA9\n\xC3\xA9 */ x", .path = {0}, .begin = {2, 6, 12}, .end = {2, 7, 13}},
      {.input = "a\r\nb", .path = {1}, .begin = {2, 1, 3}, .end = {2, 2, 4}},
  };
  for (const PositionCase& c : cases) {
    LexedSource out = lex_ok(c.input);
    TokenRange level = out.range;
    TokenId token;
    for (size_t i : c.path) {
      std::vector<TokenId> ids;
      for (TokenId t : TokenLevel(out.tokens, level)) ids.push_back(t);
      // Must come before the indexing below; a wrong path or a missing token then fails the test
      // instead of reading out of bounds.
      ASSERT_LT(i, ids.size()) << "input: " << c.input;
      token = ids[i];
      // Moves down into the chosen group for the next index; after the last index the value is not
      // read again.
      level = out.tokens.content(token);
    }
    ASSERT_TRUE(token.valid());
    const SourceRange& r = out.ranges[out.tokens[token].span.first()];
    // Folds the three numbers into one string such as `2:3@5`, so a failure shows the whole
    // position in one line.
    auto show = [](SourcePosition p) {
      return std::to_string(p.line) + ":" + std::to_string(p.column) + "@" + std::to_string(p.offset);
    };
    EXPECT_EQ(show(r.begin), show(c.begin)) << "input: " << c.input;
    EXPECT_EQ(show(r.end), show(c.end)) << "input: " << c.input;
  }
}

// A group takes its number before its content, and its closing delimiter takes none: `a` is 10,
// the parentheses 11, `b` 12 and `c` 13. That makes four ranges, and with a nonzero first index
// `ranges[i]` belongs to span `10 + i`, not to span `i`.
TEST(Lexer, SpansAreNumberedFromFirstIndexInSourceOrder) {
  LexedSource out = lex("a (b) c", 10);
  ASSERT_FALSE(out.error.has_value());
  std::vector<TokenId> level = top_level(out);
  ASSERT_EQ(level.size(), 3u);
  EXPECT_EQ(out.tokens[level[0]].span, Span::input(10));
  EXPECT_EQ(out.tokens[level[1]].span, Span::input(11));
  EXPECT_EQ(out.tokens.at(out.tokens.content(level[1]).begin).span, Span::input(12));
  EXPECT_EQ(out.tokens[level[2]].span, Span::input(13));
  EXPECT_EQ(out.ranges.size(), 4u);
  EXPECT_EQ(out.tokens[level[0]].origin, kNoOrigin);
}

struct ErrorCase {
  std::string_view input;
  uint32_t line;
  uint32_t column;
  std::string_view message;  // a part of the message
};

// The expected column is that of the token, escape, character or delimiter at fault, and it varies
// within one literal. A too short `"\x4"` is reported at the backslash, column 2, but the bad
// digit in `"\xg0"` at the digit itself, column 4. An unclosed group is reported at its opener, a
// mismatch at the closer.
TEST(Lexer, ErrorsNameTheProblemAndWhereItStarts) {
  // The C string case with a NUL passes its length, 5, because converting from a plain literal
  // would stop at the NUL. The last three cases are a stray byte, an encoded surrogate and an
  // overlong form, none of which is valid UTF-8.
  const ErrorCase cases[] = {
      // unterminated
      {.input = "a \"abc", .line = 1, .column = 3, .message = "unterminated string literal"},
      {.input = "\xC3\xA9 \"abc", .line = 1, .column = 3, .message = "unterminated string literal"},
      {.input = "b\"x", .line = 1, .column = 1, .message = "unterminated byte string"},
      {.input = "x /* a /* b */", .line = 1, .column = 3, .message = "unterminated block comment"},
      {.input = "/** a", .line = 1, .column = 1, .message = "unterminated block doc-comment"},
      {.input = "r#\"a\"", .line = 1, .column = 1, .message = "unterminated raw string"},
      {.input = "r##\"a\"#", .line = 1, .column = 1, .message = "unterminated raw string"},
      {.input = "'\\n", .line = 1, .column = 1, .message = "unterminated character literal"},
      {.input = "'", .line = 1, .column = 1, .message = "unterminated character literal"},
      {.input = "b'a", .line = 1, .column = 1, .message = "unterminated byte constant"},
      // characters and escapes
      {.input = "a `b`", .line = 1, .column = 3, .message = "unknown start of token: ```"},
      {.input = "\n \xE2\x82\xAC", .line = 2, .column = 2, .message = "unknown start of token"},
      {.input = "\x01", .line = 1, .column = 1, .message = "unknown start of token: `\\u{1}`"},
      {.input = "\"a\\qb\"", .line = 1, .column = 3, .message = "unknown character escape: `q`"},
      {.input = "\"\\x80\"", .line = 1, .column = 2, .message = "out of range hex escape"},
      {.input = "\"\\x4\"", .line = 1, .column = 2, .message = "numeric character escape is too short"},
      {.input = "\"\\xg0\"", .line = 1, .column = 4, .message = "invalid character in numeric character escape"},
      {.input = "'\\u{D800}'", .line = 1, .column = 2, .message = "invalid unicode character escape"},
      {.input = "'\\u{110000}'", .line = 1, .column = 2, .message = "invalid unicode character escape"},
      {.input = "\"\\u{}\"", .line = 1, .column = 2, .message = "empty unicode escape"},
      {.input = "\"\\u{1234567}\"", .line = 1, .column = 2, .message = "overlong unicode escape"},
      {.input = "\"\\u{_1}\"", .line = 1, .column = 5, .message = "invalid start of unicode escape"},
      {.input = "\"\\u{12\"", .line = 1, .column = 2, .message = "unterminated unicode escape"},
      {.input = "\"\\u1\"", .line = 1, .column = 2, .message = "incorrect unicode escape sequence"},
      {.input = "b\"\\u{41}\"", .line = 1, .column = 3, .message = "unicode escape in byte string"},
      {.input = "'ab'", .line = 1, .column = 2, .message = "may only contain one codepoint"},
      {.input = "''", .line = 1, .column = 2, .message = "empty character literal"},
      {.input = "'''", .line = 1, .column = 2, .message = "must be escaped: `\\'`"},
      {.input = "'\t'", .line = 1, .column = 2, .message = "must be escaped: `\\t`"},
      {.input = "b'\xC3\xA9'", .line = 1, .column = 3, .message = "non-ASCII character in byte literal"},
      {.input = "b\"a\xC3\xA9\"", .line = 1, .column = 4, .message = "non-ASCII character in byte string"},
      {.input = "c\"a\\0\"", .line = 1, .column = 4, .message = "null characters in C string"},
      {.input = "c\"\\u{0}\"", .line = 1, .column = 3, .message = "null characters in C string"},
      {.input = "\"a\rb\"", .line = 1, .column = 3, .message = "bare CR not allowed in string"},
      {.input = "r\"a\rb\"", .line = 1, .column = 4, .message = "bare CR not allowed in raw string"},
      {.input = "br\"\xC3\xA9\"", .line = 1, .column = 4, .message = "non-ASCII character in raw byte string"},
      {.input = std::string_view("cr\"\0\"", 5), .line = 1, .column = 4, .message = "null characters in C string"},
      {.input = "/// a\rb", .line = 1, .column = 6, .message = "bare CR not allowed in doc-comment"},
      {.input = "r##x", .line = 1, .column = 4, .message = "only `#` is allowed in raw string delimitation: `x`"},
      // numbers
      {.input = "0x", .line = 1, .column = 1, .message = "no valid digits found for number"},
      {.input = "0b_u8", .line = 1, .column = 1, .message = "no valid digits found for number"},
      {.input = "1e", .line = 1, .column = 1, .message = "expected at least one digit in exponent"},
      {.input = "1.5e+x", .line = 1, .column = 1, .message = "expected at least one digit in exponent"},
      {.input = "0b102", .line = 1, .column = 5, .message = "invalid digit for a base 2 literal"},
      {.input = "0o78", .line = 1, .column = 4, .message = "invalid digit for a base 8 literal"},
      {.input = "0x1.5", .line = 1, .column = 1, .message = "hexadecimal float literal is not supported"},
      {.input = "0b1e5", .line = 1, .column = 1, .message = "binary float literal is not supported"},
      // identifiers, lifetimes, prefixes
      {.input = "'1a", .line = 1, .column = 1, .message = "lifetimes cannot start with a number"},
      {.input = "r#self", .line = 1, .column = 1, .message = "`self` cannot be a raw identifier"},
      {.input = "r#_", .line = 1, .column = 1, .message = "`_` cannot be a raw identifier"},
      {.input = "'r#crate", .line = 1, .column = 1, .message = "cannot be a raw lifetime"},
      {.input = "x foo\"s\"", .line = 1, .column = 3, .message = "prefix `foo` is unknown"},
      {.input = "foo#bar", .line = 1, .column = 1, .message = "prefix `foo` is unknown"},
      {.input = "rb\"x\"", .line = 1, .column = 1, .message = "prefix `rb` is unknown"},
      {.input = "'a#", .line = 1, .column = 1, .message = "prefix `'a` is unknown"},
      // delimiters
      {.input = "(]", .line = 1, .column = 2,
       .message = "mismatched closing delimiter `]`: the `(` at line 1, column 1 is still open"},
      {.input = "{\n  (\n}", .line = 3, .column = 1, .message = "mismatched closing delimiter `}`"},
      {.input = "f(a", .line = 1, .column = 2, .message = "unclosed delimiter `(`"},
      {.input = "{ [ }", .line = 1, .column = 5, .message = "mismatched"},
      {.input = "a )", .line = 1, .column = 3, .message = "unexpected closing delimiter `)`"},
      // not UTF-8
      {.input = "ab \xFF", .line = 1, .column = 4, .message = "invalid UTF-8"},
      {.input = "\"\xED\xA0\x80\"", .line = 1, .column = 2, .message = "invalid UTF-8"},
      {.input = "\xC0\xAF", .line = 1, .column = 1, .message = "invalid UTF-8"},
  };
  for (const ErrorCase& c : cases) {
    LexedSource out = lex(c.input);
    // The lines below read `out.error`, so this has to stop the test if there is none; the later
    // cases are then not run.
    ASSERT_TRUE(out.error.has_value()) << "input: " << c.input << "\ngot: " << describe(out);
    EXPECT_EQ(out.error->position.line, c.line) << "input: " << c.input << "\nmessage: " << out.error->message;
    EXPECT_EQ(out.error->position.column, c.column) << "input: " << c.input << "\nmessage: " << out.error->message;
    // A substring match, so a case can quote only the telling part of a longer message.
    EXPECT_NE(out.error->message.find(c.message), std::string::npos)
        << "input: " << c.input << "\nmessage: " << out.error->message;
  }
}

// Tests both sides of the limit: 256 hashes on each end are refused, while 255 lex as one literal
// with its text unchanged.
TEST(Lexer, TooManyRawStringHashesIsAnError) {
  std::string input = "r" + std::string(256, '#') + "\"x\"" + std::string(256, '#');
  LexedSource out = lex(input);
  ASSERT_TRUE(out.error.has_value());
  EXPECT_NE(out.error->message.find("up to 255"), std::string::npos) << out.error->message;
  std::string most = "r" + std::string(255, '#') + "\"x\"" + std::string(255, '#');
  EXPECT_TRUE(same(lex_ok(most), Expected({lit(most)})));
}

// How many groups deep a stream holding one group in each is.
size_t depth_of(const TokenBuffer& tokens, TokenRange range) {
  size_t depth = 0;
  // Goes down by loop rather than by recursion, so measuring does not itself use stack per level.
  // For `(())` it enters the outer group, then the inner one, finds no token there and returns 2.
  while (count_top_level(tokens, range) == 1 && tokens.at(range.begin).is_group()) {
    ++depth;
    range = tokens.content(TokenId{range.begin});
  }
  return depth;
}

// Three inputs nested 100000 deep: balanced, never closed, and closed once too often. All must
// come back normally, with an error where one is due.
TEST(Lexer, DeepNestingNeedsNoStack) {
  constexpr size_t kDepth = 100000;
  std::string input = std::string(kDepth, '(') + std::string(kDepth, ')');
  LexedSource out = lex_ok(input);
  EXPECT_EQ(out.ranges.size(), kDepth);
  // The outermost group is numbered first and spans all 200000 characters, so its exclusive end is
  // column 200001.
  EXPECT_EQ(out.ranges[0].end.column, 2 * kDepth + 1);
  EXPECT_EQ(depth_of(out.tokens, out.range), kDepth);

  LexedSource unclosed = lex(std::string(kDepth, '['));
  ASSERT_TRUE(unclosed.error.has_value());
  // Of all the open brackets the innermost is the one reported: the last character, at column
  // 100000.
  EXPECT_EQ(unclosed.error->position.column, kDepth);

  LexedSource mismatched = lex(std::string(kDepth, '{') + std::string(kDepth, '}') + ")");
  ASSERT_TRUE(mismatched.error.has_value());
  // By then all the braces are closed, so the extra `)` has nothing to match; it stands right
  // after 200000 characters.
  EXPECT_EQ(mismatched.error->position.column, 2 * kDepth + 1);
}

// Every truncation of a source full of tricky forms either lexes or reports
// an error inside the input: cut-off literals and comments must never read
// past the end.
TEST(Lexer, EveryPrefixOfASourceLexesOrFailsInside) {
  const std::string source =
      "#!/bin/x\n//! inner\n/// outer \xC3\xA9\nfn f<'a, 'r#b>(x: &'a str) -> u8 {\n"
      "  let s = r##\"a\"#b\"##; let c = '\\u{1F600}'; let b = br#\"\\x\"#;\n"
      "  x.0.1 += 0x1Fi32 + 1e-3 + 2.5E+7f64 + 1..2; /* a /* b */ */ c\"z\" 'l: loop {}\n"
      "  b'\\'' \"\\\n  cont\" '\xE2\x82\xAC' r#type $x #[a] ((([{}])))\n}\n";
  // The whole source must lex, so that an error in a prefix comes from the cut and not from a
  // mistake in the source.
  ASSERT_FALSE(lex(source).error.has_value()) << lex(source).error->message;
  // Runs from the empty prefix to the full source, both included. Cuts fall on bytes, so some land
  // inside a multi-byte character and leave incomplete UTF-8.
  for (size_t n = 0; n <= source.size(); ++n) {
    // The prefix gets a string of its own, so what lies past the cut is not simply the rest of the
    // source, which could hide a read beyond the end.
    std::string prefix = source.substr(0, n);
    LexedSource out = lex(prefix);
    if (out.error) {
      // An error may sit exactly at the end of the input, hence less than or equal.
      EXPECT_LE(out.error->position.offset, n) << "prefix length " << n << ": " << out.error->message;
    } else {
      expect_reprints(prefix, out);
    }
  }
}

// What the edition changes: the pieces that a later edition reserves lex, in
// an earlier one, as the tokens they are made of. The tokens are shown as
// `to_string` prints them, which keeps a literal, an identifier and a joint
// `#` apart.
TEST(Lexer, TheEditionDecidesWhatReservedSyntaxLexesTo) {
  struct EditionCase {
    Edition edition;
    std::string_view input;
    std::string_view tokens = "";  // when it lexes
    // Compared in full, unlike the partial messages of `ErrorCase`. It also selects the check: an
    // empty message means that the input must lex.
    std::string_view message = "";  // when it does not: the error, at `column`
    uint32_t column = 0;
  };
  // The same text can appear under two editions with opposite results: `kind#value` is three
  // tokens in 2018 and an unknown prefix in 2021. In 2024 a complete `#"x"#` is reported at its
  // first hash, column 4 in `m!(#"x"#)`, but the unterminated `#"x` at the quote, column 2.
  const EditionCase cases[] = {
      // Prefixes, C strings and raw lifetimes: reserved from 2021 on.
      {.edition = Edition::Rust2018, .input = "m!(kind#value)", .tokens = "m ! (kind # value)"},
      {.edition = Edition::Rust2015, .input = "f\"x\" x'a' x'a", .tokens = "f \"x\" x 'a' x 'a"},
      {.edition = Edition::Rust2018, .input = "c\"x\" cr\"y\" cr#\"z\"#", .tokens = "c \"x\" cr \"y\" cr # \"z\" #"},
      {.edition = Edition::Rust2018, .input = "'r#a 'b#c", .tokens = "'r # a 'b # c"},
      {.edition = Edition::Rust2018, .input = "r#x b\"x\" br\"y\" b'z'", .tokens = "r#x b\"x\" br\"y\" b'z'"},
      {.edition = Edition::Rust2021, .input = "kind#value", .message = "prefix `kind` is unknown", .column = 1},
      {.edition = Edition::Rust2024, .input = "x 'b#c", .message = "prefix `'b` is unknown", .column = 3},
      {.edition = Edition::Rust2021, .input = "c\"x\" cr#\"z\"# 'r#a", .tokens = "c\"x\" cr#\"z\"# 'r#a"},
      // Guarded strings and `##`: reserved from 2024 on.
      {.edition = Edition::Rust2021, .input = "#\"x\"# ## #[a]", .tokens = "# \"x\" # ## # [a]"},
      {.edition = Edition::Rust2024, .input = "#[a] #![b] r#\"x\"# br##\"y\"##", .tokens = "# [a] #! [b] r#\"x\"# br##\"y\"##"},
      {.edition = Edition::Rust2024, .input = "m!(#\"x\"#)", .message = "invalid string literal", .column = 4},
      {.edition = Edition::Rust2024, .input = "##\"x\"##", .message = "invalid string literal", .column = 1},
      {.edition = Edition::Rust2024, .input = "a ### b", .message = "reserved multi-hash token is forbidden", .column = 3},
      {.edition = Edition::Rust2024, .input = "#\"x", .message = "unterminated double quote string", .column = 2},
  };
  for (const EditionCase& c : cases) {
    // Adds the input to every failure reported in this pass, so the checks below need not repeat
    // it.
    SCOPED_TRACE(c.input);
    LexedSource out = lex(c.input, 0, c.edition);
    if (c.message.empty()) {
      ASSERT_FALSE(out.error.has_value()) << out.error->message;
      // The spaces carry the result: `c "x"` is an identifier and a string, `c"x"` a single C
      // string literal.
      EXPECT_EQ(to_string(out.tokens, out.range), c.tokens);
    } else {
      ASSERT_TRUE(out.error.has_value()) << to_string(out.tokens, out.range);
      EXPECT_EQ(out.error->message, c.message);
      EXPECT_EQ(out.error->position.column, c.column);
    }
  }
}

}  // namespace
}  // namespace pinfut
