#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// A pattern, then the tokens left after it as plain children.
bool pat_no_alt_then_rest(ParseStream& s) {
  ParseStream::Marker out = s.start();
  if (!parse_pat_no_top_alt(s)) return false;
  s.take(s.remaining());
  s.finish(out, NodeKind::StmtExpr);
  return true;
}

TEST(ParsePat, EveryForm) {
  const Case cases[] = {
      {.input = "x", .expected = "(PatIdent x)"},
      {.input = "ref mut x @ Some(_)",
       .expected = "(PatIdent ref mut x @ (PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatWild _) ))))"},
      {.input = "mut self", .expected = "(PatIdent mut self)"},
      {.input = "r#match", .expected = "(PatIdent r#match)"},
      {.input = "_", .expected = "(PatWild _)"},
      {.input = "-1", .expected = "(PatLit (ExprUnary - (ExprLit 1)))"},
      {.input = "\"s\"", .expected = "(PatLit (ExprLit \"s\"))"},
      {.input = "false", .expected = "(PatLit (ExprLit false))"},
      {.input = "Foo::Bar", .expected = "(PatPath (Path (PathSegment Foo) : : (PathSegment Bar)))"},
      {.input = "Self", .expected = "(PatPath (Path (PathSegment Self)))"},
      {.input = "<T as Tr>::C",
       .expected = "(PatPath (QSelf < (TypePath (Path (PathSegment T))) as (Path (PathSegment Tr)) >) (Path : : "
                   "(PathSegment C)))"},
      {.input = "E::<u8>::A(x, ..)",
       .expected = "(PatTupleStruct (Path (PathSegment E (AngleBracketedArgs : : < (GenericArgument (TypePath (Path "
                   "(PathSegment u8)))) >)) : : (PathSegment A)) (PatTuple ( (PatIdent x) , (PatRest . .) )))"},
      {.input = "S { a, ref mut b, box c, 0: d, e: (f, g), .. }",
       .expected = "(PatStruct (Path (PathSegment S)) (FieldPats { (FieldPat (PatIdent a)) , (FieldPat (PatIdent ref "
                   "mut b)) , (FieldPat box (PatIdent c)) , (FieldPat 0 : (PatIdent d)) , (FieldPat e : (PatTuple ( "
                   "(PatIdent f) , (PatIdent g) ))) , (PatRest . .) }))"},
      {.input = "S { #[cfg(x)] a, #[cfg(y)] .. }",
       .expected = "(PatStruct (Path (PathSegment S)) (FieldPats { (FieldPat (Attribute # [cfg (x)]) (PatIdent a)) , "
                   "(Attribute # [cfg (y)]) (PatRest . .) }))"},
      {.input = "S {}", .expected = "(PatStruct (Path (PathSegment S)) (FieldPats { }))"},
      {.input = "()", .expected = "(PatTuple ( ))"},
      {.input = "(a)", .expected = "(PatParen ( (PatIdent a) ))"},
      {.input = "(a,)", .expected = "(PatTuple ( (PatIdent a) , ))"},
      {.input = "(..)", .expected = "(PatTuple ( (PatRest . .) ))"},
      {.input = "[a, rest @ .., z]",
       .expected = "(PatSlice [ (PatIdent a) , (PatIdent rest @ (PatRest . .)) , (PatIdent z) ])"},
      {.input = "&mut &&x", .expected = "(PatReference & mut (PatReference & (PatReference & (PatIdent x))))"},
      {.input = "m!(x)", .expected = "(PatMacro (Macro (Path (PathSegment m)) ! (x)))"},
      {.input = "box x", .expected = "(PatVerbatim box x)"},
      {.input = "box Some((a, b))", .expected = "(PatVerbatim box Some ((a , b)))"},
      {.input = "const { 1 }", .expected = "(PatConst const (Block { (StmtExpr (ExprLit 1)) }))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_pat, c, dump);
}

// A lone identifier binds a name, whatever it is called; only a following
// `::`, `(`, `{`, `!` or range operator makes it a path.
TEST(ParsePat, IdentifierOrPath) {
  const Case cases[] = {
      {.input = "None", .expected = "(PatIdent None)"},
      {.input = "None::<u8>",
       .expected = "(PatPath (Path (PathSegment None (AngleBracketedArgs : : < (GenericArgument (TypePath (Path "
                   "(PathSegment u8)))) >))))"},
      {.input = "Some(x)", .expected = "(PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatIdent x) )))"},
      {.input = "P { x }", .expected = "(PatStruct (Path (PathSegment P)) (FieldPats { (FieldPat (PatIdent x)) }))"},
      {.input = "MIN..=MAX",
       .expected = "(PatRange (PatPath (Path (PathSegment MIN))) . . = (PatPath (Path (PathSegment MAX))))"},
      {.input = "self", .expected = "(PatIdent self)"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_pat, c, dump);
}

TEST(ParsePat, Ranges) {
  const Case cases[] = {
      {.input = "1..=5", .expected = "(PatRange (ExprLit 1) . . = (ExprLit 5))"},
      {.input = "1..5", .expected = "(PatRange (ExprLit 1) . . (ExprLit 5))"},
      {.input = "0...9", .expected = "(PatRange (ExprLit 0) . . . (ExprLit 9))"},
      // Before edition 2021 the compiler reads `&a...b` as `&(a...b)`.
      {.input = "&0...9", .expected = "(PatReference & (PatRange (ExprLit 0) . . . (ExprLit 9)))"},
      {.input = "&mut A...B",
       .expected = "(PatReference & mut (PatRange (PatPath (Path (PathSegment A))) . . . (PatPath (Path (PathSegment "
                   "B)))))"},
      {.input = "-5..=-1", .expected = "(PatRange (ExprUnary - (ExprLit 5)) . . = (ExprUnary - (ExprLit 1)))"},
      {.input = "b'a'..=b'z'", .expected = "(PatRange (ExprLit b'a') . . = (ExprLit b'z'))"},
      {.input = "a..", .expected = "(PatRange (PatPath (Path (PathSegment a))) . .)"},
      {.input = "..=b", .expected = "(PatRange . . = (PatPath (Path (PathSegment b))))"},
      {.input = "i32::MIN..=0", .expected = "(PatRange (PatPath (Path (PathSegment i32) : : (PathSegment MIN))) . . = (ExprLit 0))"},
      {.input = "x @ 1..", .expected = "(PatIdent x @ (PatRange (ExprLit 1) . .))"},
      {.input = "[1.., ..]", .expected = "(PatSlice [ (PatRange (ExprLit 1) . .) , (PatRest . .) ])"},
      {.input = "(1..=2 | 5..)",
       .expected = "(PatParen ( (PatOr (PatRange (ExprLit 1) . . = (ExprLit 2)) | (PatRange (ExprLit 5) . .)) ))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_pat, c, dump);
}

TEST(ParsePat, Alternatives) {
  const Case cases[] = {
      {.input = "A | B | C", .expected = "(PatOr (PatIdent A) | (PatIdent B) | (PatIdent C))"},
      {.input = "| A", .expected = "(PatOr | (PatIdent A))"},
      {.input = "| A | B", .expected = "(PatOr | (PatIdent A) | (PatIdent B))"},
      {.input = "Some(A | B)",
       .expected = "(PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatOr (PatIdent A) | (PatIdent B)) )))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_pat, c, dump);
  // Closure and function parameters take no top-level `|`: the closing bar
  // of `|x| x` must stay for the closure.
  const Case no_alt[] = {
      {.input = "x| x", .expected = "(StmtExpr (PatIdent x) | x)"},
      {.input = "(a | b)| 1", .expected = "(StmtExpr (PatParen ( (PatOr (PatIdent a) | (PatIdent b)) )) | 1)"},
  };
  for (const Case& c : no_alt) grammar_test::expect_parses(pat_no_alt_then_rest, c, dump, grammar_test::Root::Wrapped);
}

// The optional type of `let` and of closure parameters.
TEST(ParsePat, OptionalType) {
  auto typed = [](ParseStream& s) {
    ParseStream::Marker pat = s.start();
    return parse_pat_no_top_alt(s) && parse_optional_pat_type(s, pat);
  };
  const Case cases[] = {
      {.input = "x", .expected = "(PatIdent x)"},
      {.input = "x: u8", .expected = "(PatType (PatIdent x) : (TypePath (Path (PathSegment u8))))"},
      {.input = "(a, _): (u8, T)",
       .expected = "(PatType (PatTuple ( (PatIdent a) , (PatWild _) )) : (TypeTuple ( (TypePath (Path (PathSegment "
                   "u8))) , (TypePath (Path (PathSegment T))) )))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(typed, c, dump);
  grammar_test::expect_error(typed, {.input = "x:", .message = "unexpected end of input, expected type", .column = 0},
                             dump);
}

TEST(ParsePat, Errors) {
  const ErrorCase cases[] = {
      {.input = "", .message = "unexpected end of input, expected pattern", .column = 0},
      {.input = "fn", .message = "expected pattern", .column = 1},
      {.input = "A || B", .message = "unexpected token", .column = 3},
      {.input = "ref 1", .message = "expected identifier", .column = 5},
      {.input = "mut Some(x)", .message = "unexpected token", .column = 9},
      {.input = "-x", .message = "expected pattern", .column = 1},
      {.input = "1..=", .message = "unexpected end of input, expected range end", .column = 0},
      {.input = "(1..., 2)", .message = "expected range end", .column = 6},
      // After `&` only the `...` range is taken (see ParsePat.Ranges).
      {.input = "&a..=b", .message = "the range pattern here has ambiguous interpretation", .column = 2},
      {.input = "&..=b", .message = "the range pattern here has ambiguous interpretation", .column = 2},
      {.input = "&mut 1..", .message = "the range pattern here has ambiguous interpretation", .column = 6},
      {.input = "S { .., a }", .message = "expected `}`", .column = 7},
      {.input = "S { a b }", .message = "expected `,`", .column = 7},
      {.input = "(a b)", .message = "expected `,`", .column = 4},
      {.input = "<T>", .message = "unexpected end of input, expected `::`", .column = 0},
  };
  for (const ErrorCase& c : cases) grammar_test::expect_error(parse_pat, c, dump);
}

TEST(ParsePat, InvisibleGroupsFromMacroFragments) {
  // `$p:pat` stays whole; `$lo:expr..=$hi:expr` is a range of expressions.
  auto group = [](TokenBuffer& tokens, const char* name, uint32_t span) {
    TokenId g = tokens.open_group(Delimiter::None, Span::input(span + 1));
    tokens.add_ident(name, Span::input(span));
    tokens.close_group(g);
  };
  TokenBuffer alone;
  group(alone, "p", 0);
  TokenBuffer range;
  group(range, "lo", 0);
  range.add_op("..=", Span::input(2));
  group(range, "hi", 3);
  const std::pair<TokenBuffer*, const char*> cases[] = {
      {&alone, "(PatVerbatim p)"},
      {&range, "(PatRange (ExprGroup « (ExprPath (Path (PathSegment lo))) ») . . = (ExprGroup « (ExprPath (Path "
               "(PathSegment hi))) »))"},
  };
  for (const auto& [tokens, expected] : cases) {
    SCOPED_TRACE(expected);
    TokenRange whole{0, static_cast<uint32_t>(tokens->size())};
    Tree tree(*tokens);
    ParseStream input(tree, whole);
    ASSERT_TRUE(parse_all(input, parse_pat)) << input.last_error().message;
    ASSERT_EQ(input.result().size(), 1u);
    Element root = input.result()[0];
    EXPECT_EQ(dump(tree, root), expected);
    EXPECT_TRUE(same_tokens(*tokens, print(tree, root), *tokens, whole));
  }
}

TEST(ParsePat, DeepNestingIsAnErrorValue) {
  for (const std::string& text : {std::string(10000, '&') + "x", std::string(10000, '(') + std::string(10000, ')'),
                                  std::string(10000, '[') + std::string(10000, ']')}) {
    SCOPED_TRACE(text.substr(0, 10));
    grammar_test::Parsed parsed(text);
    ASSERT_FALSE(parsed.run(parse_pat));
    EXPECT_EQ(parsed.error.message, "nesting is too deep");
  }
}

}  // namespace
}  // namespace pinfut
