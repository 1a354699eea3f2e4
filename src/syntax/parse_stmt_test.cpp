/*
 * Parses source text as a block and compares a sketch of the resulting tree with the expected one,
 * so that each statement's kind and extent can be read off. The tables lean on pairs that differ
 * by a token or two, because the parser picks the kind of statement from the tokens ahead. Error
 * cases check the message and column instead. The last test builds a very large block, counts its
 * statements and prints the tree back to compare it with the source tokens.
 */
#include <gtest/gtest.h>

#include <string>

#include "syntax/parse_expr_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// The cases go through `parse_block`, so every source needs its own braces. The sketch shortens
// plain operands: a lone `x` or `1` stands without its node, while `a::b`, or an `x` that carries
// an attribute, is written out as an ExprPath.
void expect_blocks(std::initializer_list<Case> cases) {
  for (const Case& c : cases) grammar_test::expect_parses(parse_block, c, grammar_test::sketch);
}

// At statement start a block-like expression ends the statement unless `.`
// or `?` continues it; elsewhere it is an ordinary operand.
TEST(ParseStmt, BlockLikeStatementsVersusExpressions) {
  // `{} - 1` gives two statements because the block is complete before the `-`, which then starts
  // a unary expression; likewise `(1)` after `{}` is no call. After `let x =` the same kind of
  // `if` is an operand, so `- 1` makes a binary expression. In `if a {};` the `;` joins the
  // statement and is not left behind as an empty one.
  expect_blocks({
      {"{ if a {} -1 }", "(Block { (StmtExpr (ExprIf if a (Block { }))) (StmtExpr (ExprUnary - 1)) })"},
      {"{ {} - 1 }", "(Block { (StmtExpr (ExprBlock (Block { }))) (StmtExpr (ExprUnary - 1)) })"},
      {"{ {} (1) }", "(Block { (StmtExpr (ExprBlock (Block { }))) (StmtExpr (ExprParen ( 1 ))) })"},
      {"{ loop {} x }", "(Block { (StmtExpr (ExprLoop loop (Block { }))) (StmtExpr x) })"},
      {"{ unsafe {} x }", "(Block { (StmtExpr (ExprUnsafe unsafe (Block { }))) (StmtExpr x) })"},
      {"{ 'a: { } 'b: loop {} }",
       "(Block { (StmtExpr (ExprBlock (Label (Lifetime ' a) :) (Block { }))) (StmtExpr (ExprLoop (Label (Lifetime ' b) "
       ":) loop (Block { }))) })"},
      {"{ match x {}.f() }",
       "(Block { (StmtExpr (ExprMethodCall (ExprMatch match x (MatchArms { })) . f (CallArgs ( )))) })"},
      {"{ let x = if a { 1 } else { 2 } - 1; }",
       "(Block { (StmtLocal let (PatIdent x) = (ExprBinary (ExprIf if a (Block { (StmtExpr 1) }) else (ExprBlock "
       "(Block { (StmtExpr 2) }))) - 1) ;) })"},
      {"{ if a {}; }", "(Block { (StmtExpr (ExprIf if a (Block { })) ;) })"},
      // `async {}` is not block-like: it needs its `;`.
      {"{ async {}; }", "(Block { (StmtExpr (ExprAsync async (Block { })) ;) })"},
  });
}

// Stray `;` tokens stay in the block as bare children, so `x;;` gives a StmtExpr that holds the
// first `;` and then a lone second one. `a::b(x)` is first read as a possible macro path and
// rewound when no `!` follows. `union` and `static` start expressions here because a `.` and a
// closure come next.
TEST(ParseStmt, ExpressionAndEmptyStatements) {
  expect_blocks({
      {"{ a; b }", "(Block { (StmtExpr a ;) (StmtExpr b) })"},
      {"{ ;; x;; }", "(Block { ; ; (StmtExpr x ;) ; })"},
      {"{ x.0.1 }", "(Block { (StmtExpr (ExprField x . 0.1)) })"},
      {"{ a::b(x); }", "(Block { (StmtExpr (ExprCall (ExprPath (Path (PathSegment a) : : (PathSegment b))) (CallArgs ( x "
                       "))) ;) })"},
      {"{ union.x; }", "(Block { (StmtExpr (ExprField union . x) ;) })"},
      {"{ static || x; }", "(Block { (StmtExpr (ExprClosure static (ClosureParams | |) (ReturnType) x) ;) })"},
  });
}

// Attributes are built before the `let` and become children of the StmtLocal itself, whereas on an
// expression statement they go inside the expression. With a type, the pattern and its type are
// wrapped together as a PatType.
TEST(ParseStmt, Locals) {
  expect_blocks({
      {"{ let x; }", "(Block { (StmtLocal let (PatIdent x) ;) })"},
      {"{ let x: u8 = 1; }",
       "(Block { (StmtLocal let (PatType (PatIdent x) : (TypePath (Path (PathSegment u8)))) = 1 ;) })"},
      {"{ let Some(x) = y else { return }; }",
       "(Block { (StmtLocal let (PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatIdent x) ))) = y else (Block { "
       "(StmtExpr (ExprReturn return)) }) ;) })"},
      {"{ let A | B = t; }", "(Block { (StmtLocal let (PatOr (PatIdent A) | (PatIdent B)) = t ;) })"},
      {"{ #[a] let x = 1; }", "(Block { (StmtLocal (Attribute # [a]) let (PatIdent x) = 1 ;) })"},
  });
}

// Item keywords hand the statement, attributes included, to the item
// parser; the same keywords before `{` or a closure begin expressions.
TEST(ParseStmt, NestedItems) {
  // `const { 1 }` is the counterpart to `const X`: the brace right after the keyword makes it an
  // expression. `union U` is an item because a name that is not reserved follows. For `#[a]
  // pub(crate) struct S;` the lookahead steps over the two attribute tokens to find `pub`, with
  // nothing consumed yet.
  expect_blocks({
      {"{ fn f() {} }",
       "(Block { (ItemFn (Visibility) (Signature fn f (Generics) (FnParams ( )) (ReturnType) (WhereClause)) (Block { "
       "})) })"},
      {"{ #[a] pub(crate) struct S; }",
       "(Block { (ItemStruct (Attribute # [a]) (Visibility pub (crate)) struct S (Generics) (WhereClause) ;) })"},
      {"{ use a::b; }", "(Block { (ItemUse (Visibility) use a : : b ;) })"},
      {"{ impl X {} }", "(Block { (ItemImpl impl (Generics) (TypePath (Path (PathSegment X))) (WhereClause) (ImplItems "
                        "{ })) })"},
      {"{ const X: u8 = 1; }",
       "(Block { (ItemConst (Visibility) const X (Generics) : (TypePath (Path (PathSegment u8))) = 1 (WhereClause) ;) "
       "})"},
      {"{ const { 1 } }", "(Block { (StmtExpr (ExprConst const (Block { (StmtExpr 1) }))) })"},
      {"{ static X: u8 = 0; }",
       "(Block { (ItemStatic (Visibility) static X : (TypePath (Path (PathSegment u8))) = 0 ;) })"},
      {"{ unsafe fn f() {} }",
       "(Block { (ItemFn (Visibility) (Signature unsafe fn f (Generics) (FnParams ( )) (ReturnType) (WhereClause)) "
       "(Block { })) })"},
      {"{ async fn f() {} }",
       "(Block { (ItemFn (Visibility) (Signature async fn f (Generics) (FnParams ( )) (ReturnType) (WhereClause)) "
       "(Block { })) })"},
      {"{ union U { a: u8 } }",
       "(Block { (ItemUnion (Visibility) union U (Generics) (WhereClause) (FieldsNamed { (Field (Visibility) a : "
       "(TypePath (Path (PathSegment u8)))) })) })"},
      {"{ extern \"C\" {} }", "(Block { (ItemForeignMod (Abi extern \"C\") (ForeignItems { })) })"},
  });
}

// `path ! ident` is an item macro; a brace-delimited invocation or one
// followed by `;` or the block's end is a statement; otherwise the
// invocation starts an expression.
TEST(ParseStmt, Macros) {
  // `m! { } - 1` splits in two because the braces end the invocation, while `m![] - 1` goes on as
  // a binary expression and `m!{}.f()` as a method call. On a StmtMacro the attribute belongs to
  // the statement; in `#[a] m![] - 1` it goes to the leftmost operand, the ExprMacro, and not to
  // the binary expression.
  expect_blocks({
      {"{ macro_rules! name { () => {} } }",
       "(Block { (ItemMacro (Macro (Path (PathSegment macro_rules)) ! name {() => {}})) })"},
      {"{ m!(x); }", "(Block { (StmtMacro (Macro (Path (PathSegment m)) ! (x)) ;) })"},
      {"{ m! { } }", "(Block { (StmtMacro (Macro (Path (PathSegment m)) ! {})) })"},
      {"{ m!() }", "(Block { (StmtMacro (Macro (Path (PathSegment m)) ! ())) })"},
      {"{ m! { } - 1 }",
       "(Block { (StmtMacro (Macro (Path (PathSegment m)) ! {})) (StmtExpr (ExprUnary - 1)) })"},
      {"{ m![] - 1 }", "(Block { (StmtExpr (ExprBinary (ExprMacro (Macro (Path (PathSegment m)) ! [])) - 1)) })"},
      {"{ m!{}.f(); }",
       "(Block { (StmtExpr (ExprMethodCall (ExprMacro (Macro (Path (PathSegment m)) ! {})) . f (CallArgs ( ))) ;) })"},
      {"{ vec![1].len(); }",
       "(Block { (StmtExpr (ExprMethodCall (ExprMacro (Macro (Path (PathSegment vec)) ! [1])) . len (CallArgs ( ))) ;) "
       "})"},
      {"{ ::a::b!(x) }", "(Block { (StmtMacro (Macro (Path : : (PathSegment a) : : (PathSegment b)) ! (x))) })"},
      {"{ try!(x); }", "(Block { (StmtMacro (Macro (Path (PathSegment try)) ! (x)) ;) })"},
      {"{ #[a] m!(); }", "(Block { (StmtMacro (Attribute # [a]) (Macro (Path (PathSegment m)) ! ()) ;) })"},
      {"{ #[a] ::m!(); }", "(Block { (StmtMacro (Attribute # [a]) (Macro (Path : : (PathSegment m)) ! ()) ;) })"},
      {"{ #[a] m![] - 1; }",
       "(Block { (StmtExpr (ExprBinary (ExprMacro (Attribute # [a]) (Macro (Path (PathSegment m)) ! [])) - 1) ;) })"},
  });
}

// Inner attributes become children of the block, ahead of its statements. In `#[a] {}.f()` the
// attribute sits on the whole method call, not on the block that begins it. `#[a] (x)` is kept as
// raw tokens in an ExprVerbatim.
TEST(ParseStmt, Attributes) {
  expect_blocks({
      {"{ #![allow(x)] x }", "(Block { (Attribute # ! [allow (x)]) (StmtExpr x) })"},
      {"{ #[cfg(a)] x; }", "(Block { (StmtExpr (ExprPath (Attribute # [cfg (a)]) (Path (PathSegment x))) ;) })"},
      // On a statement that starts with a block-like expression, the
      // attributes go to that expression, or to the chain it begins.
      {"{ #[a] if x {} }", "(Block { (StmtExpr (ExprIf (Attribute # [a]) if x (Block { }))) })"},
      {"{ #[a] {}.f(); }",
       "(Block { (StmtExpr (ExprMethodCall (Attribute # [a]) (ExprBlock (Block { })) . f (CallArgs ( ))) ;) })"},
      {"{ #[a] (x); }", "(Block { (StmtExpr (ExprVerbatim # [a] (x)) ;) })"},
  });
}

// When a block's content runs out, the error is placed at its opening `{`, hence column 1 for `{
// let x = 1 }`. `else` is looked for only after `=` and an expression, so `let x else {}` fails at
// the `else`, column 9, for want of a `;`. Inner attributes are read only at the start of a block,
// so a later `#![a]` is taken for a bad expression.
TEST(ParseStmt, Errors) {
  for (const ErrorCase& c : std::initializer_list<ErrorCase>{
           {"{ a b }", "expected `;`", 5},
           {"{ m!() x }", "expected `;`", 8},
           {"{ let x = 1 }", "unexpected end of input, expected `;`", 1},
           {"{ let x = }", "unexpected end of input, expected expression", 1},
           {"{ let x else {}; }", "expected `;`", 9},
           {"{ if a {} else }", "unexpected end of input, expected one of: `if`, `{`", 1},
           {"{ x; #![a] }", "expected expression", 6},
           {"x", "expected `{`", 1},
       }) {
    grammar_test::expect_error(parse_block, c, grammar_test::sketch);
  }
}

// A long flat block parses in one pass (nothing is re-read per statement).
TEST(ParseStmt, ManyStatements) {
  constexpr size_t kN = 100000;
  std::string source = "{";
  // Even rounds add one statement and odd rounds two, an `if` and a macro call. The spacing keeps
  // neighbouring rounds apart, and the `if` needs no `;` before `m!`.
  for (size_t i = 0; i < kN; ++i) source += i % 2 == 0 ? " let x = a.b(1);" : " if x { y } m!(z);";
  source += " }";
  grammar_test::Parsed parsed(source);
  // These two are assertions that stop the test, since the root read below exists only after a
  // successful parse.
  ASSERT_FALSE(parsed.lexed.error.has_value());
  ASSERT_TRUE(parsed.run(parse_block)) << parsed.error.message;
  // Each pair of rounds gives 1 + 2 = 3 statements, so 100000 rounds give 150000; the formula
  // holds only while `kN` is even. The braces of the block are not counted as children, nor is the
  // `y` nested in each `if`.
  EXPECT_EQ(parsed.tree.child_count(parsed.root.node()), kN / 2 * 3);
  TokenRange printed = print(parsed.tree, parsed.root);
  // Printing must give back the same token sequence as the source, which shows that no token was
  // lost or moved even where the count alone would still match.
  EXPECT_TRUE(same_tokens(parsed.lexed.tokens, printed, parsed.lexed.tokens, parsed.lexed.range));
}

}  // namespace
}  // namespace pinfut
