/*
 * Table-driven tests of `parse_type`: a row pairs source text with the dumped tree it must give,
 * or with the error message and the column of the token at fault. The small wrappers at the top
 * bring `parse_type` to the one-argument form the test helpers call, with `+` allowed, with `+`
 * refused, or with the leftover tokens kept. The tables are then fed row by row to
 * `grammar_test::expect_parses` or `grammar_test::expect_error` together with one wrapper. Two
 * tests work without a table: one builds its tokens by hand because source text cannot express
 * them, the other generates inputs far too deep to write out.
 */
#include <string>

#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// The default for `allow_plus` is not part of the function's type, so `parse_type` itself cannot
// stand in where a parser taking just the stream is expected.
bool type_plus(ParseStream& s) { return parse_type(s); }
// With `allow_plus` false the type ends after its first bound. A following `+` stays unread, and
// since the input must be used up, that shows as an "unexpected token" error at the `+`.
bool type_no_plus(ParseStream& s) { return parse_type(s, false); }

// The type, then the tokens left after it as plain children.
bool type_then_rest(ParseStream& s) {
  // Marked before the type is read, so that the node finished below encloses both the type and the
  // tokens after it.
  ParseStream::Marker out = s.start();
  if (!parse_type(s)) return false;
  // Takes the rest without parsing it. Tokens left in the stream would be reported as unexpected,
  // which would hide where the type stopped.
  s.take(s.remaining());
  // `StmtExpr` serves as a plain container here; no statement grammar runs. Expected dumps for
  // this wrapper therefore begin with `(StmtExpr`.
  s.finish(out, NodeKind::StmtExpr);
  return true;
}

// The dumps show multi-character punctuation one token at a time: `::` is `: :`, `->` is `- >`,
// `...` is `. . .`, and `'a` is `' a`. A group that was parsed has spaces inside its delimiters,
// as in `( )`, while one kept as a raw token has none, as in `(x)` after `mac !` or `[attr]` after
// `#`.
TEST(ParseType, EveryForm) {
  // Some rows differ by one token that picks the node: `(T)` is a TypeParen, but the comma in
  // `(T,)` makes a one-element TypeTuple. Missing parts are not treated alike either: `fn()` still
  // has an empty ReturnType slot, while an absent `for<...>` or `extern` leaves no node at all.
  const Case cases[] = {
      {.input = "u8", .expected = "(TypePath (Path (PathSegment u8)))"},
      {.input = "::std::Vec", .expected = "(TypePath (Path : : (PathSegment std) : : (PathSegment Vec)))"},
      {.input = "crate::A", .expected = "(TypePath (Path (PathSegment crate) : : (PathSegment A)))"},
      {.input = "Self::Output", .expected = "(TypePath (Path (PathSegment Self) : : (PathSegment Output)))"},
      {.input = "r#type", .expected = "(TypePath (Path (PathSegment r#type)))"},
      {.input = "<T as Trait>::X",
       .expected = "(TypePath (QSelf < (TypePath (Path (PathSegment T))) as (Path (PathSegment Trait)) >) "
                   "(Path : : (PathSegment X)))"},
      {.input = "<T>::X", .expected = "(TypePath (QSelf < (TypePath (Path (PathSegment T))) >) (Path : : (PathSegment X)))"},
      {.input = "&'a mut T", .expected = "(TypeReference & (Lifetime ' a) mut (TypePath (Path (PathSegment T))))"},
      {.input = "*const T", .expected = "(TypePtr * const (TypePath (Path (PathSegment T))))"},
      {.input = "*mut T", .expected = "(TypePtr * mut (TypePath (Path (PathSegment T))))"},
      {.input = "[T]", .expected = "(TypeSlice [ (TypePath (Path (PathSegment T))) ])"},
      {.input = "()", .expected = "(TypeTuple ( ))"},
      {.input = "(T)", .expected = "(TypeParen ( (TypePath (Path (PathSegment T))) ))"},
      {.input = "(T,)", .expected = "(TypeTuple ( (TypePath (Path (PathSegment T))) , ))"},
      {.input = "(A, B)", .expected = "(TypeTuple ( (TypePath (Path (PathSegment A))) , (TypePath (Path (PathSegment B))) ))"},
      {.input = "!", .expected = "(TypeNever !)"},
      {.input = "_", .expected = "(TypeInfer _)"},
      {.input = "impl Iterator<Item = u8> + Send",
       .expected = "(TypeImplTrait impl (Bounds (TraitBound (Path (PathSegment Iterator (AngleBracketedArgs < "
                   "(GenericArgument Item = (TypePath (Path (PathSegment u8)))) >)))) + "
                   "(TraitBound (Path (PathSegment Send)))))"},
      {.input = "dyn A + 'a",
       .expected = "(TypeTraitObject dyn (Bounds (TraitBound (Path (PathSegment A))) + (Lifetime ' a)))"},
      {.input = "dyn ::A", .expected = "(TypeTraitObject dyn (Bounds (TraitBound (Path : : (PathSegment A)))))"},
      {.input = "fn()", .expected = "(TypeBareFn fn (BareFnArgs ( )) (ReturnType))"},
      {.input = "for<'a> unsafe extern \"C\" fn(x: u8, _: &'a u8, ...) -> u8",
       .expected = "(TypeBareFn (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) unsafe (Abi extern \"C\") fn "
                   "(BareFnArgs ( (BareFnArg x : (TypePath (Path (PathSegment u8)))) , (BareFnArg _ : (TypeReference & "
                   "(Lifetime ' a) (TypePath (Path (PathSegment u8))))) , (BareFnArg . . .) )) "
                   "(ReturnType - > (TypePath (Path (PathSegment u8)))))"},
      {.input = "extern fn(#[attr] u8,)",
       .expected = "(TypeBareFn (Abi extern) fn (BareFnArgs ( (BareFnArg (Attribute # [attr]) "
                   "(TypePath (Path (PathSegment u8)))) , )) (ReturnType))"},
      {.input = "mac!(x)", .expected = "(TypeMacro (Macro (Path (PathSegment mac)) ! (x)))"},
      {.input = "a::mac![x]", .expected = "(TypeMacro (Macro (Path (PathSegment a) : : (PathSegment mac)) ! [x]))"},
  };
  // `+` has to be allowed for this table, or the `impl Iterator<Item = u8> + Send` and `dyn A +
  // 'a` rows would stop at their first bound.
  for (const Case& c : cases) grammar_test::expect_parses(type_plus, c, dump);
}

// Places where the same tokens could be read two ways.
TEST(ParseType, AmbiguousPlaces) {
  // What follows a construct can change the node it ends up in. `(T)` alone is a TypeParen around
  // a TypePath, but in `(Tr) + Send` the `+` turns the same shape into the first bound: the
  // parentheses move inside the TraitBound, which holds the Path directly, with no TypePath or
  // TypeParen left over.
  const Case cases[] = {
      // `>>` closes two lists: the lexer gives `>` joint `>`, one per list.
      {.input = "Vec<Vec<u8>>",
       .expected = "(TypePath (Path (PathSegment Vec (AngleBracketedArgs < (GenericArgument (TypePath (Path "
                   "(PathSegment Vec (AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment u8)))) >))))) >))))"},
      {.input = "A<B<C<D>>>",
       .expected = "(TypePath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment B "
                   "(AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment C (AngleBracketedArgs < "
                   "(GenericArgument (TypePath (Path (PathSegment D)))) >))))) >))))) >))))"},
      // `<<` opens an argument list and a qualified path.
      {.input = "Vec<<T as A>::X>",
       .expected = "(TypePath (Path (PathSegment Vec (AngleBracketedArgs < (GenericArgument (TypePath (QSelf < "
                   "(TypePath (Path (PathSegment T))) as (Path (PathSegment A)) >) (Path : : (PathSegment X)))) >))))"},
      {.input = "<<A as B>::C as D>::E",
       .expected = "(TypePath (QSelf < (TypePath (QSelf < (TypePath (Path (PathSegment A))) as (Path (PathSegment B)) >) "
                   "(Path : : (PathSegment C))) as (Path (PathSegment D)) >) (Path : : (PathSegment E)))"},
      // `&&T` arrives as `&` joint `&`: two references.
      {.input = "&&T", .expected = "(TypeReference & (TypeReference & (TypePath (Path (PathSegment T)))))"},
      {.input = "&&mut T", .expected = "(TypeReference & (TypeReference & mut (TypePath (Path (PathSegment T)))))"},
      // The `+` binds to the reference's parenthesised trait object only.
      {.input = "&(dyn A + B)",
       .expected = "(TypeReference & (TypeParen ( (TypeTraitObject dyn (Bounds (TraitBound (Path (PathSegment A))) + "
                   "(TraitBound (Path (PathSegment B))))) )))"},
      // The return type of `Fn() -> u8` takes no `+`: `Send` bounds the object.
      {.input = "dyn Fn() -> u8 + Send",
       .expected = "(TypeTraitObject dyn (Bounds (TraitBound (Path (PathSegment Fn (ParenthesizedArgs ( )) (ReturnType "
                   "- > (TypePath (Path (PathSegment u8))))))) + (TraitBound (Path (PathSegment Send)))))"},
      {.input = "FnMut(&str, u8,) -> Vec<u8>",
       .expected = "(TypePath (Path (PathSegment FnMut (ParenthesizedArgs ( (TypeReference & (TypePath (Path (PathSegment "
                   "str)))) , (TypePath (Path (PathSegment u8))) , )) (ReturnType - > (TypePath (Path (PathSegment Vec "
                   "(AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment u8)))) >))))))))"},
      // Trait objects without `dyn`, as older editions write them.
      {.input = "Box<Trait + Send>",
       .expected = "(TypePath (Path (PathSegment Box (AngleBracketedArgs < (GenericArgument (TypeTraitObject (Bounds "
                   "(TraitBound (Path (PathSegment Trait))) + (TraitBound (Path (PathSegment Send)))))) >))))"},
      {.input = "Box<for<'a> Fn(&'a u8)>",
       .expected = "(TypePath (Path (PathSegment Box (AngleBracketedArgs < (GenericArgument (TypeTraitObject (Bounds "
                   "(TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) (Path (PathSegment Fn "
                   "(ParenthesizedArgs ( (TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment u8)))) )) "
                   "(ReturnType))))))) >))))"},
      {.input = "(Tr) + Send",
       .expected = "(TypeTraitObject (Bounds (TraitBound ( (Path (PathSegment Tr)) )) + (TraitBound (Path (PathSegment "
                   "Send)))))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(type_plus, c, dump);
}

// An argument list mixes several kinds, told apart by how the argument begins and what follows it.
// `'a` is a lifetime but `'c'` is a literal; `T` alone is a type, but `Item` before `=` or `:` is
// a bare name inside the GenericArgument. In `Item<'a> = &'a T` the name's own arguments come
// before the `=`, so looking one token past the name is not enough.
TEST(ParseType, GenericArguments) {
  // `-1` is an ExprUnary around the literal `1`, not a single negative literal. Arguments belong
  // to their segment rather than to the path, so in `a::B<T>::C` the list sits inside the node for
  // `B` and the path goes on after it.
  const Case cases[] = {
      {.input = "A<'a, T>",
       .expected = "(TypePath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument (Lifetime ' a)) , "
                   "(GenericArgument (TypePath (Path (PathSegment T)))) >))))"},
      {.input = "A<>", .expected = "(TypePath (Path (PathSegment A (AngleBracketedArgs < >))))"},
      {.input = "A<T,>",
       .expected = "(TypePath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment "
                   "T)))) , >))))"},
      {.input = "A<3, -1, true, 'c'>",
       .expected = "(TypePath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument (ExprLit 3)) , (GenericArgument "
                   "(ExprUnary - (ExprLit 1))) , (GenericArgument (ExprLit true)) , (GenericArgument (ExprLit 'c')) >))))"},
      {.input = "Iterator<Item<'a> = &'a T>",
       .expected = "(TypePath (Path (PathSegment Iterator (AngleBracketedArgs < (GenericArgument Item (AngleBracketedArgs "
                   "< (GenericArgument (Lifetime ' a)) >) = (TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment "
                   "T))))) >))))"},
      {.input = "Tr<N = 3>",
       .expected = "(TypePath (Path (PathSegment Tr (AngleBracketedArgs < (GenericArgument N = (ExprLit 3)) >))))"},
      {.input = "Tr<Item: Clone + 'a>",
       .expected = "(TypePath (Path (PathSegment Tr (AngleBracketedArgs < (GenericArgument Item : (Bounds (TraitBound "
                   "(Path (PathSegment Clone))) + (Lifetime ' a))) >))))"},
      // A turbofish is accepted in type position too.
      {.input = "Vec::<u8>",
       .expected = "(TypePath (Path (PathSegment Vec (AngleBracketedArgs : : < (GenericArgument (TypePath (Path "
                   "(PathSegment u8)))) >))))"},
      {.input = "a::B<T>::C",
       .expected = "(TypePath (Path (PathSegment a) : : (PathSegment B (AngleBracketedArgs < (GenericArgument (TypePath "
                   "(Path (PathSegment T)))) >)) : : (PathSegment C)))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(type_plus, c, dump);
}

// Array lengths and block arguments are expressions, read by the expression
// grammar.
TEST(ParseType, ExpressionsInTypes) {
  // The `;` separates `[u8; 4]`, a TypeArray, from the TypeSlice `[T]`. The braces matter in `A<{
  // N }>`: they give a Block holding an expression, whereas a bare name as argument, like `T` in
  // `A<'a, T>`, is read as a type.
  const Case cases[] = {
      {.input = "[u8; 4]", .expected = "(TypeArray [ (TypePath (Path (PathSegment u8))) ; (ExprLit 4) ])"},
      {.input = "A<{ N }>",
       .expected = "(TypePath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument (Block { (StmtExpr (ExprPath "
                   "(Path (PathSegment N)))) })) >))))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(type_plus, c, dump);
}

// Refusing `+` must not refuse the bound itself. The first table checks that single-bound types
// still parse in full, and the second that a further bound is left behind as an error.
TEST(ParseType, NoPlusWhereTheGrammarForbidsIt) {
  const Case cases[] = {
      {.input = "dyn A", .expected = "(TypeTraitObject dyn (Bounds (TraitBound (Path (PathSegment A)))))"},
      {.input = "impl A", .expected = "(TypeImplTrait impl (Bounds (TraitBound (Path (PathSegment A)))))"},
      {.input = "&dyn A", .expected = "(TypeReference & (TypeTraitObject dyn (Bounds (TraitBound (Path (PathSegment A))))))"},
      {.input = "for<'a> Tr",
       .expected = "(TypeTraitObject (Bounds (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) (Path "
                   "(PathSegment Tr)))))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(type_no_plus, c, dump);
  // The column is that of the `+`, showing that the type ended just before it. In `dyn A + B`, `A`
  // is at column 5 and the `+` at 7; in `(Tr) + Send` the `)` is at 4 and the `+` at 6.
  const ErrorCase errors[] = {
      {.input = "dyn A + B", .message = "unexpected token", .column = 7},
      {.input = "Trait + Send", .message = "unexpected token", .column = 7},
      {.input = "for<'a> Tr + Send", .message = "unexpected token", .column = 12},
      {.input = "(Tr) + Send", .message = "unexpected token", .column = 6},
  };
  for (const ErrorCase& c : errors) grammar_test::expect_error(type_no_plus, c, dump);
  // `&` forbids it even where the outer type allows it.
  grammar_test::expect_error(type_plus, {.input = "&dyn A + B", .message = "unexpected token", .column = 8}, dump);
}

// A type stops where the grammar around it takes over: the `>` of `>=` or
// `>>=` is the type's, the rest is the next token.
TEST(ParseType, StopsInsideJoinedOperators) {
  // In `A<B<u8>>= x` the first `>` closes the list of `B`, the second that of `A`, and `=` is left
  // over. For `u32 <= x` and `u8 != x` the `=` right after the operator must keep `<` from opening
  // an argument list and `!` from starting a macro, so both tokens remain in the rest.
  const Case cases[] = {
      {.input = "Vec<u8>= x", .expected = "(StmtExpr (TypePath (Path (PathSegment Vec (AngleBracketedArgs < "
                                          "(GenericArgument (TypePath (Path (PathSegment u8)))) >)))) = x)"},
      {.input = "A<B<u8>>= x",
       .expected = "(StmtExpr (TypePath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument (TypePath (Path "
                   "(PathSegment B (AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment u8)))) >))))) "
                   ">)))) = x)"},
      // After a cast, `<=` compares, and `!=` is no macro invocation.
      {.input = "u32 <= x", .expected = "(StmtExpr (TypePath (Path (PathSegment u32))) < = x)"},
      {.input = "u8 != x", .expected = "(StmtExpr (TypePath (Path (PathSegment u8))) ! = x)"},
  };
  // Uses `type_then_rest` because `type_plus` leaves `= x` unread, which would fail as unexpected
  // input.
  for (const Case& c : cases) grammar_test::expect_parses(type_then_rest, c, dump, grammar_test::Root::Wrapped);
}

// Columns count from 1. Running out of the whole input gives 0, as there is no token to point at,
// but running out inside a closed group points at its opening delimiter: `fn(a: )` reports column
// 3, the `(`.
TEST(ParseType, Errors) {
  // An "unexpected token" row means the type itself was complete: `dyn 'a: ` ends after the
  // lifetime and the `:` at column 7 is left. `Tr<a::B = u8>` fails at the `=` because just a
  // single name, not a path, can be bound there; `a::B` has already been taken as a type argument.
  const ErrorCase cases[] = {
      {.input = "", .message = "unexpected end of input, expected type", .column = 0},
      {.input = "1", .message = "expected type", .column = 1},
      {.input = "Vec<u8", .message = "unexpected end of input, expected one of: `,`, `>`", .column = 0},
      {.input = "Vec<u8 u8>", .message = "expected one of: `,`, `>`", .column = 8},
      {.input = "*u8", .message = "expected one of: `const`, `mut`", .column = 2},
      {.input = "(A B)", .message = "expected `,`", .column = 4},
      {.input = "<T as Tr>", .message = "unexpected end of input, expected `::`", .column = 0},
      {.input = "<T Tr>::X", .message = "expected one of: `as`, `>`", .column = 4},
      {.input = "a::", .message = "unexpected end of input, expected identifier", .column = 0},
      {.input = "a::fn", .message = "expected identifier", .column = 4},
      {.input = "extern \"C\" u8", .message = "expected `fn`", .column = 12},
      {.input = "fn(a: )", .message = "unexpected end of input, expected type", .column = 3},
      {.input = "dyn 'a: ", .message = "unexpected token", .column = 7},
      {.input = "dyn", .message = "unexpected end of input, expected trait or lifetime", .column = 0},
      {.input = "mac!", .message = "unexpected end of input, expected one of: `(`, `[`, `{`", .column = 0},
      {.input = "Tr<a::B = u8>", .message = "expected one of: `,`, `>`", .column = 9},
  };
  for (const ErrorCase& c : cases) grammar_test::expect_error(type_plus, c, dump);
}

TEST(ParseType, InvisibleGroupsFromMacroFragments) {
  // `$t:ty` reaches a macro wrapped in an invisible group, which the lexer
  // cannot write; build it by hand.
  TokenBuffer tokens;
  tokens.add_punct('&', Spacing::Alone, Span::input(0));
  // The returned id is needed to close the group; tokens added between the two calls become its
  // content.
  TokenId group = tokens.open_group(Delimiter::None, Span::input(2));
  tokens.add_ident("u8", Span::input(1));
  tokens.close_group(group);
  // Computed after the group is closed, so the range covers the `&` and the complete group.
  TokenRange range{0, static_cast<uint32_t>(tokens.size())};
  Tree tree(tokens);
  ParseStream input(tree, range);
  ASSERT_TRUE(parse_all(input, type_plus)) << input.last_error().message;
  // An `ASSERT`, since the next line indexes the result and must not run if it is empty.
  ASSERT_EQ(input.result().size(), 1u);
  Element root = input.result()[0];
  // The invisible group keeps a node of its own, TypeGroup, with its delimiters dumped as `«` and
  // `»`. The reference wraps that node instead of the bare `u8`, so the fragment's boundary
  // survives in the tree.
  EXPECT_EQ(dump(tree, root), "(TypeReference & (TypeGroup « (TypePath (Path (PathSegment u8))) »))");
  // Printing the root must give back the tokens built above, over the full `range`.
  EXPECT_TRUE(same_tokens(tokens, print(tree, root), tokens, range));
}

// Nested types are parsed by recursion, so without the limit of `kMaxParseDepth` such input could
// exhaust the call stack. The test wants an ordinary error instead of a crash.
TEST(ParseType, DeepNestingIsAnErrorValue) {
  // Has to stay above `kMaxParseDepth`; if that limit is ever raised past this value, the inputs
  // below would no longer reach it.
  const int depth = 10000;
  // Openers and closers are equal in number, so the text is well formed and depth is the sole
  // reason to reject it. A depth of 2 would give `Box<Box<u8>>`.
  const std::string boxes = [&] {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "Box<";
    s += "u8";
    for (int i = 0; i < depth; ++i) s += ">";
    return s;
  }();
  // References nest without any closing token, so this and the parentheses below exercise other
  // recursive routes than generic arguments do.
  const std::string refs = std::string(depth, '&') + "u8";
  const std::string parens = std::string(depth, '(') + "u8" + std::string(depth, ')');
  for (const std::string* text : {&boxes, &refs, &parens}) {
    // Just the first ten characters go into the trace, enough to tell the inputs apart; the `Box`
    // text alone is 50002 characters long.
    SCOPED_TRACE(text->substr(0, 10));
    grammar_test::Parsed parsed(*text);
    ASSERT_FALSE(parsed.run(type_plus));
    // The exact message matters: a bare failure could also come from some unrelated syntax error.
    EXPECT_EQ(parsed.error.message, "nesting is too deep");
  }
}

}  // namespace
}  // namespace pinfut
