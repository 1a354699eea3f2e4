/*
 * Runs the `Self` detection, the search for a `mut` binding and the rewrite of `self` to `__self`
 * over small Rust snippets. Table rows are parsed or lexed one by one, the function or visitor is
 * applied, and the result is compared as a flag, a span or printed tokens. The rewrite edits the
 * token buffer that also holds the snippet's input, so spans or copies of the original have to be
 * taken before it runs. A row for which `parse_snippet` gives nothing is passed over, and the rows
 * after it still run.
 */
#include "expand/receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "expand/analysis_test_support.h"
#include "lexer/lexer.h"
#include "syntax/ast.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::receiver_test {
namespace {

using analysis_test::ident_spans;
using analysis_test::parse_snippet;

// Tokens, spacing, spans and origins alike.
bool identical(const TokenBuffer& a, TokenRange ra, const TokenBuffer& b, TokenRange rb) {
  // The loop below indexes both ranges by the size of `ra`, so it relies on this check to turn
  // away ranges of different length.
  if (!same_tokens(a, ra, b, rb)) return false;
  for (uint32_t k = 0; k < ra.size(); ++k) {
    if (a.at(ra.begin + k).span != b.at(rb.begin + k).span) return false;
    // Setting a token's text drops its origin, so this also catches a token that was rewritten to
    // the very text it had.
    if (a.at(ra.begin + k).origin != b.at(rb.begin + k).origin) return false;
  }
  return true;
}

// Expected text is lexed and printed as well, so both sides of a comparison have been through the
// same printer and the table need not imitate its layout.
std::string text_of(std::string_view source) {
  LexedSource lexed = lex(source);
  return to_string(lexed.tokens, lexed.range);
}

bool signature(ParseStream& s) { return parse_signature(s); }
bool block(ParseStream& s) { return parse_block(s); }

struct DetectCase {
  std::string_view input;
  bool expected;
};

// `<Self as Tr>::Out` is found in two steps: the outer path is read as beginning at `Tr`, which
// does not match, and the walk then goes down to the `Self` inside the qualified self type.
// `m!(fn() -> Self)` stays false because the `fn` among its tokens rules the whole macro out, and
// `self::T` begins with the lowercase keyword, not `Self`.
TEST(HasSelfInSig, ReceiverOrSelfAnywhereInTheSignature) {
  const DetectCase cases[] = {
      {.input = "fn f(&self)", .expected = true},
      {.input = "fn f(mut self)", .expected = true},
      {.input = "fn f(self: Box<Self>)", .expected = true},
      {.input = "fn f(&'a mut self, x: u8)", .expected = true},
      {.input = "fn f() -> Self", .expected = true},
      {.input = "fn f<T: Into<Self>>(t: T)", .expected = true},
      {.input = "fn f<T = Self>()", .expected = true},
      {.input = "fn f(x: Vec<Self>)", .expected = true},
      {.input = "fn f(x: <Self as Tr>::Out)", .expected = true},
      {.input = "fn f() where Self: Sized", .expected = true},
      {.input = "fn f(x: m!(Self))", .expected = true},
      {.input = "fn f(x: u8) -> u8", .expected = false},
      {.input = "fn f(x: m!(fn() -> Self))", .expected = false},
      {.input = "fn f(x: Selfish) -> self::T", .expected = false},
  };
  for (const DetectCase& c : cases) {
    auto parsed = parse_snippet(c.input, signature);
    if (!parsed) continue;
    EXPECT_EQ(has_self_in_sig(parsed->tree, parsed->node), c.expected) << c.input;
  }
}

// `Self { a: 1 }` is false because the visitor has hooks for path expressions, path patterns and
// type paths, but none for the path of a struct literal or struct pattern. The row that adds `a:
// Self::A` is true through that field value alone. In `m!(Self [(fn)])` the `fn` two groups deep
// outweighs the `Self` before it.
TEST(HasSelfInBlock, OnlyPathsAndFnFreeMacrosCount) {
  const DetectCase cases[] = {
      {.input = "{ Self::new() }", .expected = true},
      {.input = "{ Self(a) }", .expected = true},
      {.input = "{ let v: Option<Self> = None; }", .expected = true},
      {.input = "{ match e { Self::A => 1, _ => 0 } }", .expected = true},
      {.input = "{ let f = |x| Self::g(x); }", .expected = true},
      {.input = "{ <Self as Tr>::X }", .expected = true},
      {.input = "{ println!(\"{}\", Self::NAME) }", .expected = true},
      {.input = "{ let x = [m!((Self))]; }", .expected = true},
      {.input = "{ let Self { a, .. } = s; Self { a: Self::A } }", .expected = true},
      {.input = "{ Self { a: 1 } }", .expected = false},
      {.input = "{ let Self { a, .. } = s; }", .expected = false},
      {.input = "{ let Self(a) = s; }", .expected = false},
      {.input = "{ self.x }", .expected = false},
      {.input = "{ println!(\"Self\") }", .expected = false},
      {.input = "{ m!(fn g() -> Self {}) }", .expected = false},
      {.input = "{ m!(Self [(fn)]) }", .expected = false},
      {.input = "{ struct S; impl S { fn new() -> Self { S } } }", .expected = false},
      {.input = "{ fn g() -> Self { todo!() } }", .expected = false},
      {.input = "{ macro_rules! m { () => { Self::new() } } }", .expected = false},
  };
  for (const DetectCase& c : cases) {
    auto parsed = parse_snippet(c.input, block);
    if (!parsed) continue;
    EXPECT_EQ(has_self_in_block(parsed->tree, parsed->node), c.expected) << c.input;
  }
}

// The third row holds near misses for both scans: the words inside a string, a character literal,
// the lowercase `self` and the raw identifier `r#fn`. None of them is the identifier `fn` or
// `Self`.
TEST(RawScans, DescendIntoEveryGroupAndSkipLiterals) {
  struct Case {
    std::string_view input;
    bool fn;
    bool self_type;
  };
  const Case cases[] = {
      {.input = "a (b [c {fn}])", .fn = true, .self_type = false},
      {.input = "x [y (Self)]", .fn = false, .self_type = true},
      {.input = "\"fn Self\" 'f' self r#fn", .fn = false, .self_type = false},
  };
  for (const Case& c : cases) {
    LexedSource lexed = lex(c.input);
    EXPECT_EQ(contains_fn(lexed.tokens, lexed.range), c.fn) << c.input;
    EXPECT_EQ(has_self_in_token_stream(lexed.tokens, lexed.range), c.self_type) << c.input;
  }
  // The invisible group the compiler wraps around a `$t` fragment.
  TokenBuffer tokens;
  TokenId hidden = tokens.open_group(Delimiter::None, Span());
  lex_into(tokens, "fn Self");
  tokens.close_group(hidden);
  // The range from `whole` starts at the group token itself, so the scan has to step past a
  // delimiter that prints as nothing before it reaches `fn`.
  EXPECT_TRUE(contains_fn(tokens, tokens.whole(hidden)));
  EXPECT_TRUE(has_self_in_token_stream(tokens, tokens.whole(hidden)));
}

// The visitor overwrites its result at each `mut` binding and walks on, so the last one wins. It
// does not enter the subpattern of a binding that is itself `mut`: `mut a @ Some(mut b)` gives
// index 0, the outer keyword, while in `a @ Some(mut b)` the walk goes down and finds the inner
// one.
TEST(MutPat, LastMutableBindingInSourceOrder) {
  struct Case {
    // The index counts every `mut` in the text, bindings or not: in `&mut (a, mut b)` the
    // reference's keyword is number 0, so the binding's is number 1.
    std::string_view input;
    // Which `mut` of the input is handed back, or -1 for none.
    int mut_index;
  };
  const Case cases[] = {
      {.input = "(mut a, b)", .mut_index = 0},
      {.input = "(mut a, mut b)", .mut_index = 1},
      {.input = "(a, b)", .mut_index = -1},
      {.input = "&mut a", .mut_index = -1},
      {.input = "&mut (a, mut b)", .mut_index = 1},
      {.input = "ref mut a", .mut_index = 0},
      {.input = "Point { mut x, .. }", .mut_index = 0},
      {.input = "Point { x: mut y, z }", .mut_index = 0},
      {.input = "[mut a, .., b]", .mut_index = 0},
      {.input = "mut a @ Some(mut b)", .mut_index = 0},
      {.input = "a @ Some(mut b)", .mut_index = 0},
      {.input = "Some(mut a) | Err(mut a)", .mut_index = 1},
  };
  for (const Case& c : cases) {
    auto parsed = parse_snippet(c.input, [](ParseStream& s) { return parse_pat(s); });
    if (!parsed) continue;
    TokenId found = mut_pat(parsed->tree, parsed->node);
    if (c.mut_index < 0) {
      EXPECT_FALSE(found.valid()) << c.input;
      continue;
    }
    // Fatal, because the checks below index the token buffer with this id.
    ASSERT_TRUE(found.valid()) << c.input;
    EXPECT_TRUE(parsed->tokens()[found].is(Keyword::Mut)) << c.input;
    // The keyword alone cannot tell one `mut` from another, so its span is matched against the
    // spans of all `mut` identifiers in the input, taken in order.
    EXPECT_EQ(parsed->tokens()[found].span,
              ident_spans(parsed->tokens(), parsed->input(), "mut").at(static_cast<size_t>(c.mut_index)))
        << c.input;
  }
}

TEST(PrependUnderscoreToSelf, OnlyThePlainSelfIdentifier) {
  TokenBuffer tokens;
  TokenId self = tokens.add_ident("self", Span::input(7), false, 7);
  EXPECT_TRUE(prepend_underscore_to_self(tokens, self));
  EXPECT_TRUE(tokens.is_word(self, "__self"));
  EXPECT_EQ(tokens[self].span, Span::input(7));
  // No longer the input token: the bridge must not hand back `self`.
  EXPECT_EQ(tokens[self].origin, kNoOrigin);
  // Each of these differs from the plain identifier in one way: letter case, a longer word, the
  // flag passed as the third argument, or being a literal. They carry distinct origins so that the
  // comparison below notices if one is lost.
  TokenId others[] = {tokens.add_ident("Self", Span(), false, 8), tokens.add_ident("selfish", Span(), false, 9),
                      tokens.add_ident("self", Span(), true, 10), tokens.add_literal("\"self\"", Span(), 11)};
  for (TokenId other : others) {
    // The copy is taken before the call because a replacement would happen in place. It is the
    // sole token of its buffer, hence the range `{0, 1}` below.
    TokenBuffer before;
    before.add_copy(tokens, other);
    EXPECT_FALSE(prepend_underscore_to_self(tokens, other));
    EXPECT_TRUE(identical(tokens, tokens.whole(other), before, {0, 1})) << to_string(tokens, other);
  }
}

// In parsed code `self::other` has two segments and is kept, while the argument `self` is a
// one-segment path and changes. Macro tokens are not parsed into paths, so `m!(self::a [self])`
// changes in both places. `$self` changes in the matcher and the body alike, which keeps the macro
// definition consistent. One `fn` inside a macro leaves all of its tokens alone, even the `self.x`
// after the function.
TEST(ReplaceSelf, RewritesOneSegmentPathsIdentifiersAndFnFreeMacros) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {.input = "{ self.x + self.y }", .expected = "{ __self.x + __self.y }"},
      {.input = "{ self::other(self) }", .expected = "{ self::other(__self) }"},
      {.input = "{ Self::new() }", .expected = "{ Self::new() }"},
      {.input = "{ f::<[u8; self.n]>(|| self) }", .expected = "{ f::<[u8; __self.n]>(|| __self) }"},
      {.input = "{ let s = S { a: self.a, ..self }; }", .expected = "{ let s = S { a: __self.a, ..__self }; }"},
      {.input = "{ println!(\"{}\", self.x) }", .expected = "{ println!(\"{}\", __self.x) }"},
      {.input = "{ m!(self::a [self]); }", .expected = "{ m!(__self::a [__self]); }"},
      {.input = "{ m!(fn g(&self) {} self.x) }", .expected = "{ m!(fn g(&self) {} self.x) }"},
      {.input = "{ macro_rules! get { () => { self.x } } }", .expected = "{ macro_rules! get { () => { __self.x } } }"},
      {.input = "{ macro_rules! get { ($self:ident) => { $self.x } } }",
       .expected = "{ macro_rules! get { ($__self:ident) => { $__self.x } } }"},
      {.input = "{ macro_rules! get { () => { fn g() { self.x } } } }",
       .expected = "{ macro_rules! get { () => { fn g() { self.x } } } }"},
      {.input = "{ fn other(&self) { self.x } self.y }", .expected = "{ fn other(&self) { self.x } __self.y }"},
      {.input = "{ impl S { fn f(self) -> Self { self } } }", .expected = "{ impl S { fn f(self) -> Self { self } } }"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_snippet(c.input, block);
    if (!parsed) continue;
    // Taken first: the rewrite changes the input tokens in place.
    std::vector<Span> selves = ident_spans(parsed->tokens(), parsed->input(), "self");
    ReplaceSelf(parsed->tree).walk(parsed->node);
    // Printed after the walk, into a range of the same buffer, so the output shows the tokens as
    // rewritten.
    TokenRange out = parsed->print(parsed->node);
    EXPECT_EQ(to_string(parsed->tokens(), out), text_of(c.expected)) << c.input;
    // Each `__self` stands where a `self` of the input stood, at its span.
    for (Span span : ident_spans(parsed->tokens(), out, "__self")) {
      // This tests only that the span is one of the original ones; the text comparison above
      // settles how many tokens changed and where.
      EXPECT_NE(std::find(selves.begin(), selves.end(), span), selves.end()) << c.input;
    }
  }
}

// The parser builds item-position macros only for a bare `macro_rules`, so
// the other paths are put into such an item by hand.
TEST(ReplaceSelf, ItemMacrosAdmittedByPath) {
  struct Case {
    std::string_view path;
    bool rewritten;
  };
  // `a::macro_rules` ends in the right word but has more than one part, so it is refused, whereas
  // `::a::select` passes because only its last segment is looked at. `selects` is a different
  // identifier.
  const Case cases[] = {
      {.path = "macro_rules", .rewritten = true},    {.path = "::macro_rules", .rewritten = false},
      {.path = "a::macro_rules", .rewritten = false}, {.path = "select", .rewritten = true},
      {.path = "futures::select", .rewritten = true}, {.path = "::a::select", .rewritten = true},
      {.path = "selects", .rewritten = false},        {.path = "other", .rewritten = false},
  };
  for (const Case& c : cases) {
    // The body holds a `self` and no `fn`, so whether it is rewritten depends on the macro's path
    // alone.
    auto parsed = parse_snippet("{ macro_rules! get { () => { self } } }", block);
    if (!parsed) continue;
    Tree& tree = parsed->tree;
    NodeId path = parsed->parse_more(c.path, [](ParseStream& s) { return parse_path(s, PathStyle::Mod); });
    if (!path.valid()) continue;
    NodeId item = tree.find(parsed->node, NodeKind::ItemMacro);
    ASSERT_TRUE(item.valid()) << c.path;
    NodeId macro = ast::ItemMacro(tree, item).macro().id();
    // The replacement below goes by position, so child 0 must be the path; otherwise another part
    // of the macro would be overwritten and the row would prove nothing.
    ASSERT_TRUE(tree.is(tree.child(macro, 0), NodeKind::Path)) << c.path;
    tree.replace(macro, 0, path);
    ReplaceSelf(tree).walk(parsed->node);
    bool rewritten = !ident_spans(parsed->tokens(), parsed->print(parsed->node), "__self").empty();
    EXPECT_EQ(rewritten, c.rewritten) << c.path;
  }
}

// The two inputs stay unchanged for different reasons. The first is scanned, but its only
// candidates are a string literal and `Self`; the second contains `fn`, so its tokens are never
// passed to the rewrite.
TEST(ReplaceSelf, UntouchedMacroKeepsItsTokensExactly) {
  const std::string_view inputs[] = {
      "{ m!(a, (b [c]) {d} \"self\" Self); }",
      "{ m!(fn g(&self) {} self.x) }",
  };
  for (std::string_view input : inputs) {
    auto parsed = parse_snippet(input, block);
    if (!parsed) continue;
    // A separate buffer keeps the original tokens out of reach of the rewrite, which would
    // otherwise change both sides of the comparison.
    TokenBuffer before;
    TokenRange copy = before.add_copies(parsed->tokens(), parsed->input());
    ReplaceSelf(parsed->tree).walk(parsed->node);
    EXPECT_TRUE(identical(parsed->tokens(), parsed->print(parsed->node), before, copy)) << input;
  }
}

TEST(ReplaceSelfTokenStream, RewritesInPlaceAndKeepsEverySpan) {
  LexedSource lexed = lex("a (b {self} c) [d]");
  TokenBuffer before;
  TokenRange copy = before.add_copies(lexed.tokens, lexed.range);
  EXPECT_TRUE(ReplaceSelf::visit_token_stream(lexed.tokens, lexed.range));
  EXPECT_EQ(to_string(lexed.tokens, lexed.range), text_of("a (b {__self} c) [d]"));
  // A rewrite changes a token's text but adds and removes none. The check is fatal because the
  // loop below uses the copy's size to index both buffers.
  ASSERT_EQ(lexed.range.size(), copy.size());
  for (uint32_t k = 0; k < copy.size(); ++k) {
    EXPECT_EQ(lexed.tokens.at(lexed.range.begin + k).span, before.at(copy.begin + k).span) << k;
  }
  // Equal lists mean that each `self` became `__self` at its own span and that nothing else did.
  EXPECT_EQ(ident_spans(lexed.tokens, lexed.range, "__self"), ident_spans(before, copy, "self"));

  // `Self` is not the value `self`, so the call must report no change and leave even the origins
  // as they were.
  LexedSource untouched = lex("a (b {Self} c)");
  TokenBuffer kept;
  TokenRange kept_range = kept.add_copies(untouched.tokens, untouched.range);
  EXPECT_FALSE(ReplaceSelf::visit_token_stream(untouched.tokens, untouched.range));
  EXPECT_TRUE(identical(untouched.tokens, untouched.range, kept, kept_range));
}

}  // namespace
}  // namespace pinfut::receiver_test
