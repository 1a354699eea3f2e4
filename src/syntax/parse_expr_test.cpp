/*
 * Parses Rust expressions from source text with `parse_expr` and compares the tree, written as a
 * parenthesized sketch, with the expected one. Most tests are tables of source and sketch that go
 * through `expect_exprs`; failures have their own table of messages and columns. In a sketch a
 * node shows its kind and then its children, punctuation stands one character to a token (`+=` is
 * `+ =`), and a plain one-segment path is just its name. A group kept as raw tokens hugs its
 * delimiters, `(x)`, while a parsed one is spaced, `( x )`. The last tests build tokens by hand or
 * generate huge sources, and check that printing the tree gives the input tokens back.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/parse_expr_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// Runs a table of cases through `parse_expr`. The first string of a case is the source, the second
// the whole expected sketch, so a change in how any node kind is shaped or written breaks many
// rows at once.
void expect_exprs(std::initializer_list<Case> cases) {
  for (const Case& c : cases) grammar_test::expect_parses(parse_expr, c, grammar_test::sketch);
}

// Pins the binding order: postfix, then prefix operators, then `as`, then the binary levels.
// `-a.b()` negates the call's result, while `-a as i32` casts the negated value. Plain `=` builds
// ExprAssign and groups to the right, but compound forms such as `+=` are ExprBinary. In the long
// row, operators get tighter from left to right, so the tree nests to the right down to `g as u8`;
// a level put in the wrong place changes that nesting.
TEST(ParseExpr, PrecedenceAndAssociativity) {
  expect_exprs({
      {"a + b * c", "(ExprBinary a + (ExprBinary b * c))"},
      {"a - b - c", "(ExprBinary (ExprBinary a - b) - c)"},
      {"a = b = c", "(ExprAssign a = (ExprAssign b = c))"},
      {"a += b", "(ExprBinary a + = b)"},
      {"a <<= 1", "(ExprBinary a < < = 1)"},
      {"-a.b()", "(ExprUnary - (ExprMethodCall a . b (CallArgs ( ))))"},
      {"&a as *const T", "(ExprCast (ExprReference & a) as (TypePtr * const (TypePath (Path (PathSegment T)))))"},
      {"-a as i32", "(ExprCast (ExprUnary - a) as (TypePath (Path (PathSegment i32))))"},
      {"a as u8 as u16",
       "(ExprCast (ExprCast a as (TypePath (Path (PathSegment u8)))) as (TypePath (Path (PathSegment u16))))"},
      {"x as u8 + 1", "(ExprBinary (ExprCast x as (TypePath (Path (PathSegment u8)))) + 1)"},
      {"!x?", "(ExprUnary ! (ExprTry x ?))"},
      {"*a.b", "(ExprUnary * (ExprField a . b))"},
      {"*x = 1", "(ExprAssign (ExprUnary * x) = 1)"},
      {"a || b && c", "(ExprBinary a | | (ExprBinary b & & c))"},
      {"a && b || c", "(ExprBinary (ExprBinary a & & b) | | c)"},
      {"a == b && c < d", "(ExprBinary (ExprBinary a = = b) & & (ExprBinary c < d))"},
      {"a | b ^ c & d << e + f * g as u8",
       "(ExprBinary a | (ExprBinary b ^ (ExprBinary c & (ExprBinary d < < (ExprBinary e + (ExprBinary f * "
       "(ExprCast g as (TypePath (Path (PathSegment u8))))))))))"},
      {"_ = f()", "(ExprAssign (ExprInfer _) = (ExprCall f (CallArgs ( ))))"},
  });
}

// `&&` before an operand is two borrows, one inside the other, not the logical operator. `raw` is
// an ordinary identifier unless `const` or `mut` follows in these rows: `&raw` alone borrows a
// variable called `raw`.
TEST(ParseExpr, PrefixOperators) {
  expect_exprs({
      {"&&x", "(ExprReference & (ExprReference & x))"},
      {"&mut x", "(ExprReference & mut x)"},
      {"&raw const x", "(ExprRawAddr & raw const x)"},
      {"&raw mut x", "(ExprRawAddr & raw mut x)"},
      {"&raw", "(ExprReference & raw)"},
  });
}

// Postfix operators wrap what stands to their left, so the last one in the source is the outermost
// node. In `x.0.1.2` the tokens after `x.` are `0.1`, `.` and `2`, which makes two ExprField nodes
// for three field steps; code that walks tuple fields has to split the float leaf. The space in
// `x.0 .1` separates the numbers and gives one node per step. Trailing commas stay in the tree,
// since printing has to reproduce them.
TEST(ParseExpr, Postfix) {
  expect_exprs({
      // The lexer reads `0.1` as one float literal; it stays one leaf.
      {"x.0.1", "(ExprField x . 0.1)"},
      {"x.0.1.2", "(ExprField (ExprField x . 0.1) . 2)"},
      {"x.0 .1", "(ExprField (ExprField x . 0) . 1)"},
      {"x.await?", "(ExprTry (ExprAwait x . await) ?)"},
      {"f(a, b,)[0]", "(ExprIndex (ExprCall f (CallArgs ( a , b , ))) (IndexArg [ 0 ]))"},
      {"a.b::<T>(c)",
       "(ExprMethodCall a . b (AngleBracketedArgs : : < (GenericArgument (TypePath (Path (PathSegment T)))) >) "
       "(CallArgs ( c )))"},
      {"x?.y.z()", "(ExprMethodCall (ExprField (ExprTry x ?) . y) . z (CallArgs ( )))"},
      {"1.max(2)", "(ExprMethodCall 1 . max (CallArgs ( 2 )))"},
  });
}

// Either bound may be missing after `..`, but `..=` needs its upper one, as `a..=` among the error
// cases shows. A range binds looser than `+`, so `a..b + c` ends at `b + c`, and tighter than `=`,
// so `x = ..` assigns a range.
TEST(ParseExpr, Ranges) {
  expect_exprs({
      {"..", "(ExprRange . .)"},
      {"..b", "(ExprRange . . b)"},
      {"a..", "(ExprRange a . .)"},
      {"a..b", "(ExprRange a . . b)"},
      {"a..=b", "(ExprRange a . . = b)"},
      {"..=b", "(ExprRange . . = b)"},
      {"a..b + c", "(ExprRange a . . (ExprBinary b + c))"},
      {"x = ..", "(ExprAssign x = (ExprRange . .))"},
      {"x[1..]", "(ExprIndex x (IndexArg [ (ExprRange 1 . .) ]))"},
  });
}

// The ReturnType node is there even without `->`, then empty, so the body keeps its place among
// the children. A body reaches as far right as it can: in `a + |x| x + 1` the closure owns `x +
// 1`, and the outer sum has the closure as its right operand. After `->` the body must be a block;
// `|| -> u8 x` is rejected in the error table.
TEST(ParseExpr, Closures) {
  expect_exprs({
      {"|a, b: u8| a + b",
       "(ExprClosure (ClosureParams | (PatIdent a) , (PatType (PatIdent b) : (TypePath (Path (PathSegment u8)))) |) "
       "(ReturnType) (ExprBinary a + b))"},
      // `||` arrives as a joint pair of `|`; apart, it is the same empty list.
      {"|| x", "(ExprClosure (ClosureParams | |) (ReturnType) x)"},
      {"| | x", "(ExprClosure (ClosureParams | |) (ReturnType) x)"},
      {"move || x", "(ExprClosure move (ClosureParams | |) (ReturnType) x)"},
      {"async move |x| x", "(ExprClosure async move (ClosureParams | (PatIdent x) |) (ReturnType) x)"},
      {"|x| -> u8 { x }",
       "(ExprClosure (ClosureParams | (PatIdent x) |) (ReturnType - > (TypePath (Path (PathSegment u8)))) "
       "(ExprBlock (Block { (StmtExpr x) })))"},
      {"for<'a> |x: &'a u8| x",
       "(ExprClosure (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) (ClosureParams | (PatType (PatIdent x) : "
       "(TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment u8))))) |) (ReturnType) x)"},
      {"|&(a, b)| a",
       "(ExprClosure (ClosureParams | (PatReference & (PatTuple ( (PatIdent a) , (PatIdent b) ))) |) (ReturnType) a)"},
      {"|x| |y| x + y",
       "(ExprClosure (ClosureParams | (PatIdent x) |) (ReturnType) (ExprClosure (ClosureParams | (PatIdent y) |) "
       "(ReturnType) (ExprBinary x + y)))"},
      {"a + |x| x + 1",
       "(ExprBinary a + (ExprClosure (ClosureParams | (PatIdent x) |) (ReturnType) (ExprBinary x + 1)))"},
  });
}

// Operands of `return`, `break` and `yield` are optional, and `break` looks for a lifetime before
// its value. The ExprVerbatim rows keep their operand as tokens: `become f()` holds `f ()` rather
// than an ExprCall, and `try { x }` holds `{x}` rather than a Block, so code looking for calls or
// statements finds none inside them.
TEST(ParseExpr, JumpsAndVerbatim) {
  expect_exprs({
      {"return a + b", "(ExprReturn return (ExprBinary a + b))"},
      {"return", "(ExprReturn return)"},
      {"break 'a x", "(ExprBreak break (Lifetime ' a) x)"},
      {"break 'a", "(ExprBreak break (Lifetime ' a))"},
      {"break", "(ExprBreak break)"},
      {"continue 'a", "(ExprContinue continue (Lifetime ' a))"},
      {"yield x", "(ExprVerbatim yield x)"},
      {"yield", "(ExprVerbatim yield)"},
      {"box x", "(ExprVerbatim box x)"},
      {"become f()", "(ExprVerbatim become f ())"},
      {"try { x }", "(ExprVerbatim try {x})"},
  });
}

// The comma makes the tuple: `(a)` is ExprParen, `(a,)` is a tuple of one, and `()` is an empty
// tuple. In brackets `;` selects ExprRepeat over ExprArray. A shorthand field is a FieldValue
// without `:`, and `..base` sits directly in FieldValues as tokens and an expression, not as a
// FieldValue.
TEST(ParseExpr, StructLiteralsAndGroups) {
  expect_exprs({
      {"S { a, b: 1, ..base }",
       "(ExprStruct (Path (PathSegment S)) (FieldValues { (FieldValue a) , (FieldValue b : 1) , . . base }))"},
      {"S { 0: x, 1: y }",
       "(ExprStruct (Path (PathSegment S)) (FieldValues { (FieldValue 0 : x) , (FieldValue 1 : y) }))"},
      {"S {}", "(ExprStruct (Path (PathSegment S)) (FieldValues { }))"},
      {"S { a: 1, }", "(ExprStruct (Path (PathSegment S)) (FieldValues { (FieldValue a : 1) , }))"},
      {"a::S { a }", "(ExprStruct (Path (PathSegment a) : : (PathSegment S)) (FieldValues { (FieldValue a) }))"},
      {"()", "(ExprTuple ( ))"},
      {"(a)", "(ExprParen ( a ))"},
      {"(a,)", "(ExprTuple ( a , ))"},
      {"(a, b)", "(ExprTuple ( a , b ))"},
      {"[]", "(ExprArray [ ])"},
      {"[1, 2,]", "(ExprArray [ 1 , 2 , ])"},
      {"[0; N]", "(ExprRepeat [ 0 ; N ])"},
      {"true", "true"},
      {"'c'", "'c'"},
  });
}

// A macro's body stays raw tokens, yet the invocation is an operand like any other and takes
// `.len()` or `+ 1`. For `<T as Tr>::f` the part in angle brackets goes to QSelf and the Path
// starts with the `::` after it. What follows `try` decides its meaning: `!` makes a macro, `::` a
// path, and `{` the verbatim block tested above.
TEST(ParseExpr, PathsAndMacros) {
  expect_exprs({
      {"vec![1].len()", "(ExprMethodCall (ExprMacro (Macro (Path (PathSegment vec)) ! [1])) . len (CallArgs ( )))"},
      {"m!(x) + 1", "(ExprBinary (ExprMacro (Macro (Path (PathSegment m)) ! (x))) + 1)"},
      {"<T as Tr>::f(x)",
       "(ExprCall (ExprPath (QSelf < (TypePath (Path (PathSegment T))) as (Path (PathSegment Tr)) >) "
       "(Path : : (PathSegment f))) (CallArgs ( x )))"},
      {"a::b::<T>",
       "(ExprPath (Path (PathSegment a) : : (PathSegment b (AngleBracketedArgs : : < (GenericArgument (TypePath "
       "(Path (PathSegment T)))) >))))"},
      {"::std::x", "(ExprPath (Path : : (PathSegment std) : : (PathSegment x)))"},
      // Older editions' `try!` names a macro and `try` a module, although
      // `try` is a keyword.
      {"try!(x)", "(ExprMacro (Macro (Path (PathSegment try)) ! (x)))"},
      {"try::f()", "(ExprCall (ExprPath (Path (PathSegment try) : : (PathSegment f))) (CallArgs ( )))"},
  });
}

// The branch after `if` is a bare Block, but what follows `else` is an expression: another ExprIf,
// or the final block wrapped in ExprBlock. Each `else if` therefore nests inside the one before
// it, although the source reads as a flat list.
TEST(ParseExpr, BlockExpressions) {
  expect_exprs({
      {"async { x }", "(ExprAsync async (Block { (StmtExpr x) }))"},
      {"async move {}", "(ExprAsync async move (Block { }))"},
      {"unsafe { x }", "(ExprUnsafe unsafe (Block { (StmtExpr x) }))"},
      {"const { 1 }", "(ExprConst const (Block { (StmtExpr 1) }))"},
      {"{ x }", "(ExprBlock (Block { (StmtExpr x) }))"},
      {"loop {}", "(ExprLoop loop (Block { }))"},
      {"if a {} else if b {} else {}",
       "(ExprIf if a (Block { }) else (ExprIf if b (Block { }) else (ExprBlock (Block { }))))"},
      {"if a {} else if b {} else if c {}",
       "(ExprIf if a (Block { }) else (ExprIf if b (Block { }) else (ExprIf if c (Block { }))))"},
      {"if a { x } else if b { y } else if c { z } else {}",
       "(ExprIf if a (Block { (StmtExpr x) }) else (ExprIf if b (Block { (StmtExpr y) }) else (ExprIf if c (Block { "
       "(StmtExpr z) }) else (ExprBlock (Block { })))))"},
  });
}

// Labels are lifetimes followed by `:`; `break 'a` takes a lifetime.
TEST(ParseExpr, Labels) {
  // The Label, colon included, becomes the first child of the loop or block it names. Other
  // expressions can't carry one: `'a: x` is an error.
  expect_exprs({
      {"'a: loop { break 'a; }",
       "(ExprLoop (Label (Lifetime ' a) :) loop (Block { (StmtExpr (ExprBreak break (Lifetime ' a)) ;) }))"},
      {"'a: { 1 }", "(ExprBlock (Label (Lifetime ' a) :) (Block { (StmtExpr 1) }))"},
      {"'a: while x {}", "(ExprWhile (Label (Lifetime ' a) :) while x (Block { }))"},
      {"'a: for x in y {}", "(ExprForLoop (Label (Lifetime ' a) :) for (PatIdent x) in y (Block { }))"},
  });
}

// In conditions, scrutinees and `for` iterables a `{` ends the expression;
// inside parentheses struct literals are back.
TEST(ParseExpr, StructLiteralRestriction) {
  // Were `S {}` read as a struct literal in `if x == S {}`, the `if` would be left without its
  // block. The rule also covers a range's upper bound: in `for i in 0.. {}` the brace opens the
  // loop body, although a block could otherwise serve as the bound. Call arguments lift the
  // restriction just as parentheses do.
  expect_exprs({
      {"if x == S {}", "(ExprIf if (ExprBinary x = = S) (Block { }))"},
      {"if x == S {} else {}", "(ExprIf if (ExprBinary x = = S) (Block { }) else (ExprBlock (Block { })))"},
      {"if (S {}) == x {}",
       "(ExprIf if (ExprBinary (ExprParen ( (ExprStruct (Path (PathSegment S)) (FieldValues { })) )) = = x) "
       "(Block { }))"},
      {"match S {}", "(ExprMatch match S (MatchArms { }))"},
      {"for x in S {}", "(ExprForLoop for (PatIdent x) in S (Block { }))"},
      {"while S {}", "(ExprWhile while S (Block { }))"},
      {"for i in 0.. {}", "(ExprForLoop for (PatIdent i) in (ExprRange 0 . .) (Block { }))"},
      {"if f(S {}) {}",
       "(ExprIf if (ExprCall f (CallArgs ( (ExprStruct (Path (PathSegment S)) (FieldValues { })) ))) (Block { }))"},
  });
}

TEST(ParseExpr, LetChains) {
  // The value after `=` in a `let` stops before `&&`, so `let Some(x) = a && b` is a `let` joined
  // with `b`, not a `let` over `a && b`. Tighter operators still go in: `x == y` forms one operand
  // of the chain. Names in patterns such as `A | B` come out as PatIdent, because syntax alone
  // can't tell a constant from a new binding.
  expect_exprs({
      {"if let Some(x) = a && b {}",
       "(ExprIf if (ExprBinary (ExprLet let (PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatIdent x) ))) = a) "
       "& & b) (Block { }))"},
      {"if let Some(x) = a && let Some(y) = b && x == y {}",
       "(ExprIf if (ExprBinary (ExprBinary (ExprLet let (PatTupleStruct (Path (PathSegment Some)) (PatTuple ( "
       "(PatIdent x) ))) = a) & & (ExprLet let (PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatIdent y) ))) "
       "= b)) & & (ExprBinary x = = y)) (Block { }))"},
      {"if let A | B = x {}", "(ExprIf if (ExprLet let (PatOr (PatIdent A) | (PatIdent B)) = x) (Block { }))"},
      {"while let Some(x) = it.next() {}",
       "(ExprWhile while (ExprLet let (PatTupleStruct (Path (PathSegment Some)) (PatTuple ( (PatIdent x) ))) = "
       "(ExprMethodCall it . next (CallArgs ( )))) (Block { }))"},
  });
}

// Arm bodies follow statement rules: a block-like body needs no comma, and
// what follows it starts the next arm (`-1` is a pattern there).
TEST(ParseExpr, MatchArms) {
  // A comma belongs to the arm before it. `{}.f()` and `m!() + 1` are longer expressions and need
  // that comma when another arm follows, while `{}` and `m! {}` end the arm by themselves. A guard
  // has to stop at `=>` even though `=` can begin an operator, as in `a == b => a`, and `return`
  // must see that `,` leaves it without an operand.
  expect_exprs({
      {"match x { A | B => |y| y }",
       "(ExprMatch match x (MatchArms { (Arm (PatOr (PatIdent A) | (PatIdent B)) = > (ExprClosure (ClosureParams | "
       "(PatIdent y) |) (ReturnType) y)) }))"},
      {"match x { 0 => {} _ => 1, }",
       "(ExprMatch match x (MatchArms { (Arm (PatLit 0) = > (ExprBlock (Block { }))) (Arm (PatWild _) = > 1 ,) }))"},
      {"match x { 0 => {} -1 => 2 }",
       "(ExprMatch match x (MatchArms { (Arm (PatLit 0) = > (ExprBlock (Block { }))) (Arm (PatLit (ExprUnary - 1)) = > "
       "2) }))"},
      {"match x { 0 => {}.f(), _ => 2 }",
       "(ExprMatch match x (MatchArms { (Arm (PatLit 0) = > (ExprMethodCall (ExprBlock (Block { })) . f (CallArgs ( "
       "))) ,) (Arm (PatWild _) = > 2) }))"},
      {"match x { #[cfg(a)] A if a == b => a, }",
       "(ExprMatch match x (MatchArms { (Arm (Attribute # [cfg (a)]) (PatIdent A) if (ExprBinary a = = b) = > a ,) }))"},
      {"match x { A => m! {} B => m!() }",
       "(ExprMatch match x (MatchArms { (Arm (PatIdent A) = > (ExprMacro (Macro (Path (PathSegment m)) ! {}))) (Arm "
       "(PatIdent B) = > (ExprMacro (Macro (Path (PathSegment m)) ! ()))) }))"},
      {"match x { A => m!() + 1, }",
       "(ExprMatch match x (MatchArms { (Arm (PatIdent A) = > (ExprBinary (ExprMacro (Macro (Path (PathSegment m)) ! "
       "())) + 1) ,) }))"},
      {"match x { A => return, B => break }",
       "(ExprMatch match x (MatchArms { (Arm (PatIdent A) = > (ExprReturn return) ,) (Arm (PatIdent B) = > (ExprBreak "
       "break)) }))"},
  });
}

// Outer attributes go to the leftmost operand; a delimited expression holds
// only its group's content, so with attributes it becomes raw tokens.
TEST(ParseExpr, Attributes) {
  // The leftmost operand includes its prefix and postfix operators, so in `#[a] -x` and `#[a]
  // x.f()` the attribute lands on the unary node and the method call, while in `#[a] x + y` it
  // lands on `x` alone. There `x` appears as a full ExprPath, since it now has an attribute to
  // hold. In an `else if` ladder the attribute stays on the outermost ExprIf.
  expect_exprs({
      {"#[a] x + y", "(ExprBinary (ExprPath (Attribute # [a]) (Path (PathSegment x))) + y)"},
      {"#[a] -x", "(ExprUnary (Attribute # [a]) - x)"},
      {"#[a] x.f()", "(ExprMethodCall (Attribute # [a]) x . f (CallArgs ( )))"},
      {"#[a] (x, y)", "(ExprVerbatim # [a] (x , y))"},
      {"#[a] { }", "(ExprBlock (Attribute # [a]) (Block { }))"},
      {"|#[a] x| x", "(ExprClosure (ClosureParams | (PatIdent (Attribute # [a]) x) |) (ReturnType) x)"},
      {"|#[a] (x, y)| x", "(ExprClosure (ClosureParams | (PatVerbatim # [a] (x , y)) |) (ReturnType) x)"},
      {"#[a] #[b] x", "(ExprPath (Attribute # [a]) (Attribute # [b]) (Path (PathSegment x)))"},
      {"#[a] ..x", "(ExprRange (Attribute # [a]) . . x)"},
      {"- #[a] x", "(ExprUnary - (ExprPath (Attribute # [a]) (Path (PathSegment x))))"},
      {"#[a] if x {} else if y {}", "(ExprIf (Attribute # [a]) if x (Block { }) else (ExprIf if y (Block { })))"},
  });
}

// `$e:expr` reaches a macro as an invisible group, which binds as a unit.
TEST(ParseExpr, InvisibleGroup) {
  // The tokens are put together by hand because a group with Delimiter::None has no spelling in
  // source text.
  LexedSource inner = lex("a + b");
  TokenBuffer tokens;
  TokenId group = tokens.open_group(Delimiter::None, Span::call_site());
  tokens.add_copies(inner.tokens, inner.range);
  tokens.close_group(group);
  tokens.add_punct('*', Spacing::Alone, Span::call_site());
  tokens.add_ident("c", Span::call_site());
  // Taken once the buffer is complete: the range ends at the current size, so tokens added later
  // would fall outside it.
  TokenRange all{0, static_cast<uint32_t>(tokens.size())};
  Tree tree(tokens);
  ParseStream input(tree, all);
  ASSERT_TRUE(parse_all(input, parse_expr)) << input.last_error().message;
  ASSERT_EQ(input.result().size(), 1u);
  Element e = input.result()[0];
  // Without the group the same tokens would read `a + (b * c)`; here the sum stays the left
  // operand of `*`. The sketch shows the invisible delimiters as « and ».
  EXPECT_EQ(grammar_test::sketch(tree, e), "(ExprBinary (ExprGroup « (ExprBinary a + b) ») * c)");
  // The printed range indexes the same buffer as the input, which is why `tokens` is passed for
  // both sides. The comparison includes the invisible group, so printing must not drop it.
  TokenRange printed = print(tree, e);
  EXPECT_TRUE(same_tokens(tokens, printed, tokens, all));
}

// The number is the 1-based column of the offending token: in `f(a b)` the `b` is at 5. It is 0
// when the source itself runs out, and the column of the opening delimiter when a group does, as
// with `S { 0 }`, whose brace is at 3.
TEST(ParseExpr, Errors) {
  // The element type is spelled out because a list of braced lists gives the compiler nothing to
  // deduce it from.
  for (const ErrorCase& c : std::initializer_list<ErrorCase>{
           {"a < b < c", "comparison operators cannot be chained", 7},
           {"a == b != c", "comparison operators cannot be chained", 8},
           // The cast's type takes `<` as the start of generic arguments.
           {"x as u8 < y", "unexpected end of input, expected one of: `,`, `>`", 0},
           {"a +", "unexpected end of input, expected expression", 0},
           {"else", "expected expression", 1},
           {"f(a b)", "expected `,`", 5},
           {"if x {} else y", "expected one of: `if`, `{`", 14},
           {"if x", "unexpected end of input, expected `{`", 0},
           {"unsafe x", "expected `{`", 8},
           {"|a b| a", "expected one of: `|`, `,`", 4},
           {"|| -> u8 x", "expected `{`", 10},
           {"a..=", "unexpected end of input, expected expression", 0},
           {"x.", "unexpected end of input, expected identifier or integer", 0},
           {"a.f::<T>", "unexpected end of input, expected `(`", 0},
           {"match x { A => a B => b }", "expected `,`", 18},
           {"'a: x", "expected one of: `loop`, `while`, `for`, `{`", 5},
           {"S { a: 1 b }", "expected `,`", 10},
           // Errors at the end of a group point at the group.
           {"S { 0 }", "unexpected end of input, expected `:`", 3},
           {"[1; 2 3]", "unexpected token", 7},
       }) {
    grammar_test::expect_error(parse_expr, c, grammar_test::sketch);
  }
}

// Joins `n` copies of `piece`; zero copies give an empty string. Space is reserved up front, since
// the callers ask for up to 100000 copies.
std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Deep nesting is an error value, not a stack overflow.
TEST(ParseExpr, DepthLimit) {
  // Far beyond the limit, whereas the next test requires 100 levels to parse; the limit itself can
  // move between the two without touching these tests.
  constexpr size_t kN = 100000;
  // Each source drives a different kind of recursion: groups, unary operators, borrows, closure
  // bodies and right-grouping assignment. A new recursive path in the grammar needs its own row,
  // because the depth check on one path says nothing about another.
  for (const std::string& source : {
           repeat("(", kN) + "x" + repeat(")", kN),
           repeat("!", kN) + "x",
           repeat("&", kN) + "x",
           repeat("|x| ", kN) + "x",
           repeat("a = ", kN) + "a",
       }) {
    // Only a short prefix labels a failure; the parenthesized source alone is 200001 characters
    // long.
    SCOPED_TRACE(source.substr(0, 16));
    grammar_test::Parsed parsed(source);
    // The lexer has to accept the source first, so that the failure below comes from the parser.
    ASSERT_FALSE(parsed.lexed.error.has_value());
    EXPECT_FALSE(parsed.run(parse_expr));
    EXPECT_EQ(parsed.error.message, "nesting is too deep");
  }
}

// Nesting within the limit parses; left-leaning chains and `else if`
// ladders are loops, which parse however long they are.
TEST(ParseExpr, ModerateDepthAndLongChainsParse) {
  constexpr size_t kN = 100000;
  // The first two rows nest for real and stay small. In the others the repeated part must not use
  // up depth: one round of `.a?[0].await(1).0` adds six postfix nodes around the operand, 600000
  // in all. The range row puts its long chain in the upper bound, and the last row adds an ExprIf
  // per round.
  for (const std::string& source : {
           repeat("(", 100) + "x" + repeat(")", 100),
           repeat("-", 100) + "x",
           "x" + repeat(".f()", kN),
           "x" + repeat(".a?[0].await(1).0", kN),
           "1" + repeat(" + 1", kN),
           // Every `<<` climbs to a tighter level and back.
           "1" + repeat(" * 2 + 3 << 4", kN),
           "a" + repeat(" || b && c", kN),
           "x" + repeat(" as u8", kN),
           "0.." + repeat("1 + ", kN) + "1",
           "if a {}" + repeat(" else if a {}", kN) + " else {}",
       }) {
    SCOPED_TRACE(source.substr(0, 24));
    grammar_test::Parsed parsed(source);
    ASSERT_TRUE(parsed.run(parse_expr)) << parsed.error.message;
    // Comparing tokens avoids spelling out a sketch of this size, and it makes `print` walk the
    // same very deep trees that the parser built.
    TokenRange printed = print(parsed.tree, parsed.root);
    EXPECT_TRUE(same_tokens(parsed.lexed.tokens, printed, parsed.lexed.tokens, parsed.lexed.range));
  }
}

}  // namespace
}  // namespace pinfut
