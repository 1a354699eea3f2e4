#include "receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_test_support.h"
#include "lexer/lexer.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::receiver_test {
namespace {

using analysis_test::ident_spans;
using analysis_test::parse_snippet;

// Tokens, spacing and spans alike.
bool identical(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i].same_tokens(b[i]) || !(a[i].span == b[i].span)) return false;
    if (a[i].is_group() && !identical(a[i].stream, b[i].stream)) return false;
  }
  return true;
}

std::string text_of(std::string_view source) { return to_string(lex(source).tokens); }

struct DetectCase {
  std::string_view input;
  bool expected;
};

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
    auto parsed = parse_snippet(c.input, [](ParseStream& s) { return parse_signature(s); });
    if (!parsed) continue;
    EXPECT_EQ(has_self_in_sig(parsed->node), c.expected) << c.input;
  }
}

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
    auto parsed = parse_snippet(c.input, [](ParseStream& s) { return parse_block(s); });
    if (!parsed) continue;
    EXPECT_EQ(has_self_in_block(parsed->node), c.expected) << c.input;
  }
}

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
    TokenStream tokens = lex(c.input).tokens;
    EXPECT_EQ(contains_fn(tokens), c.fn) << c.input;
    EXPECT_EQ(has_self_in_token_stream(tokens), c.self_type) << c.input;
  }
  // The invisible group the compiler wraps around a `$t` fragment.
  TokenStream hidden{TokenTree::group(Delimiter::None, lex("fn Self").tokens, Span())};
  EXPECT_TRUE(contains_fn(hidden));
  EXPECT_TRUE(has_self_in_token_stream(hidden));
}

TEST(MutPat, LastMutableBindingInSourceOrder) {
  struct Case {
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
    std::optional<TokenTree> found = mut_pat(parsed->node);
    if (c.mut_index < 0) {
      EXPECT_FALSE(found.has_value()) << c.input;
      continue;
    }
    ASSERT_TRUE(found.has_value()) << c.input;
    EXPECT_TRUE(found->is_ident("mut")) << c.input;
    EXPECT_EQ(found->span, ident_spans(parsed->input, "mut").at(c.mut_index)) << c.input;
  }
}

TEST(PrependUnderscoreToSelf, OnlyThePlainSelfIdentifier) {
  TokenTree self = TokenTree::ident("self", Span::input(7));
  EXPECT_TRUE(prepend_underscore_to_self(self));
  EXPECT_TRUE(self.is_ident("__self"));
  EXPECT_EQ(self.span, Span::input(7));
  for (const TokenTree& original : {TokenTree::ident("Self", Span()), TokenTree::ident("selfish", Span()),
                                     TokenTree::literal("\"self\"", Span())}) {
    TokenTree other = original;
    EXPECT_FALSE(prepend_underscore_to_self(other));
    EXPECT_TRUE(other.same_tokens(original)) << other.text;
  }
}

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
    auto parsed = parse_snippet(c.input, [](ParseStream& s) { return parse_block(s); });
    if (!parsed) continue;
    ReplaceSelf().visit(parsed->node);
    TokenStream out = print(parsed->node);
    EXPECT_EQ(to_string(out), text_of(c.expected)) << c.input;
    // Each `__self` stands where a `self` of the input stood, at its span.
    std::vector<Span> selves = ident_spans(parsed->input, "self");
    for (Span span : ident_spans(out, "__self")) {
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
  const Case cases[] = {
      {.path = "macro_rules", .rewritten = true},    {.path = "::macro_rules", .rewritten = false},
      {.path = "a::macro_rules", .rewritten = false}, {.path = "select", .rewritten = true},
      {.path = "futures::select", .rewritten = true}, {.path = "::a::select", .rewritten = true},
      {.path = "selects", .rewritten = false},        {.path = "other", .rewritten = false},
  };
  for (const Case& c : cases) {
    auto block = parse_snippet("{ macro_rules! get { () => { self } } }", [](ParseStream& s) { return parse_block(s); });
    auto path = parse_snippet(c.path, [](ParseStream& s) { return parse_path(s, PathStyle::Mod); });
    if (!block || !path) continue;
    Node* item = block->node.child(NodeKind::ItemMacro);
    ASSERT_NE(item, nullptr) << c.path;
    item->child(NodeKind::Macro)->children.front() = path->node;
    ReplaceSelf().visit(block->node);
    bool rewritten = !ident_spans(print(block->node), "__self").empty();
    EXPECT_EQ(rewritten, c.rewritten) << c.path;
  }
}

TEST(ReplaceSelf, UntouchedMacroKeepsItsTokensExactly) {
  const std::string_view inputs[] = {
      "{ m!(a, (b [c]) {d} \"self\" Self); }",
      "{ m!(fn g(&self) {} self.x) }",
  };
  for (std::string_view input : inputs) {
    auto parsed = parse_snippet(input, [](ParseStream& s) { return parse_block(s); });
    if (!parsed) continue;
    ReplaceSelf().visit(parsed->node);
    EXPECT_TRUE(identical(print(parsed->node), parsed->input)) << input;
  }
}

TEST(ReplaceSelfTokenStream, RebuiltGroupsKeepTheirSpans) {
  TokenStream tokens = lex("a (b {self} c) [d]").tokens;
  TokenStream before = tokens;
  EXPECT_TRUE(ReplaceSelf::visit_token_stream(tokens));
  EXPECT_EQ(to_string(tokens), text_of("a (b {__self} c) [d]"));
  ASSERT_EQ(tokens.size(), before.size());
  for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i].span, before[i].span) << i;
  EXPECT_EQ(ident_spans(tokens, "__self"), ident_spans(before, "self"));

  TokenStream untouched = lex("a (b {Self} c)").tokens;
  TokenStream copy = untouched;
  EXPECT_FALSE(ReplaceSelf::visit_token_stream(untouched));
  EXPECT_TRUE(identical(untouched, copy));
}

}  // namespace
}  // namespace pinfut::receiver_test
