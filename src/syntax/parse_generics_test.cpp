/*
 * Runs the parsers for generic parameters, bounds and where clauses on short Rust snippets, and
 * compares either the dumped tree or the error message and column. Each test is a table of
 * independent rows handed to the shared helpers, which take a parser as a function of the stream
 * alone; two small wrappers here give other calls that shape. The dump prints token by token, so
 * `::` appears as `: :`, `->` as `- >` and a lifetime as `' a`. A change to the shape of a node
 * therefore shows up as a changed string in these tables.
 */
#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// Supplies the `allow_plus` argument, since the helpers call a parser with the stream only. With
// `true` the rows can hold whole `+` lists.
bool bounds(ParseStream& s) { return parse_bounds(s, true); }

// The where clause, then the tokens left after it as its own children.
bool where_clause_then_rest(ParseStream& s) {
  // Opened before the clause is parsed, so that the node finished below can take in both the
  // clause's children and the tokens after it.
  ParseStream::Marker clause = s.start();
  if (!parse_where_clause(s)) return false;
  // Dissolves the WhereClause just built and keeps its children, which the final `finish` gathers
  // again together with the rest. Otherwise the clause would be nested in a second one.
  s.unwrap_last();
  // Puts the token that stopped the clause into the dump. A clause that ended too early or ran too
  // far would give a different tree.
  s.take(s.remaining());
  s.finish(clause, NodeKind::WhereClause);
  return true;
}

// The rows go from no list at all, through the empty list, to each kind of parameter with bounds,
// defaults and attributes. `'d:` and `U:` show that a colon without bounds is kept as a token with
// no Bounds node after it. The const defaults show three shapes: a literal, a negated literal
// under ExprUnary, and a name under ExprPath.
TEST(ParseGenerics, Parameters) {
  const Case cases[] = {
      {.input = "", .expected = "(Generics)"},
      {.input = "<>", .expected = "(Generics < >)"},
      {.input = "<'a, 'b: 'a + 'c +, 'd:>",
       .expected = "(Generics < (LifetimeParam (Lifetime ' a)) , (LifetimeParam (Lifetime ' b) : (Bounds (Lifetime ' a) "
                   "+ (Lifetime ' c) +)) , (LifetimeParam (Lifetime ' d) :) >)"},
      {.input = "<T: ?Sized + Clone = u8, U:, V,>",
       .expected = "(Generics < (TypeParam T : (Bounds (TraitBound ? (Path (PathSegment Sized))) + (TraitBound (Path "
                   "(PathSegment Clone)))) = (TypePath (Path (PathSegment u8)))) , (TypeParam U :) , (TypeParam V) , >)"},
      {.input = "<const N: usize = 3, const M: i8 = -1, const K: u8 = N>",
       .expected = "(Generics < (ConstParam const N : (TypePath (Path (PathSegment usize))) = (ExprLit 3)) , (ConstParam "
                   "const M : (TypePath (Path (PathSegment i8))) = (ExprUnary - (ExprLit 1))) , (ConstParam const K : "
                   "(TypePath (Path (PathSegment u8))) = (ExprPath (Path (PathSegment N)))) >)"},
      {.input = "<#[cfg(x)] 'a, #[may_dangle] T, #[a] const N: u8>",
       .expected = "(Generics < (LifetimeParam (Attribute # [cfg (x)]) (Lifetime ' a)) , (TypeParam (Attribute # "
                   "[may_dangle]) T) , (ConstParam (Attribute # [a]) const N : (TypePath (Path (PathSegment u8)))) >)"},
      // The closing `>>` is split between the bound's arguments and the list.
      {.input = "<T: Into<u8>>",
       .expected = "(Generics < (TypeParam T : (Bounds (TraitBound (Path (PathSegment Into (AngleBracketedArgs < "
                   "(GenericArgument (TypePath (Path (PathSegment u8)))) >)))))) >)"},
      {.input = "<F: for<'a> Fn(&'a u8) -> u8>",
       .expected = "(Generics < (TypeParam F : (Bounds (TraitBound (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) "
                   ">) (Path (PathSegment Fn (ParenthesizedArgs ( (TypeReference & (Lifetime ' a) (TypePath (Path "
                   "(PathSegment u8)))) )) (ReturnType - > (TypePath (Path (PathSegment u8))))))))) >)"},
  };
  // The full `dump` is used so that the wrapping nodes are checked as well: a default of `3` must
  // print as `(ExprLit 3)`, not as the bare number.
  for (const Case& c : cases) grammar_test::expect_parses(parse_generics, c, dump);
}

// Modifiers print as bare tokens inside the TraitBound, and the parentheses of `(?Sized)` belong
// to that node too. `use<'a, T>` keeps its lifetime as loose tokens, unlike a lifetime bound.
// `Fn()` has an empty ReturnType although no arrow was written.
TEST(ParseGenerics, Bounds) {
  const Case cases[] = {
      {.input = "'a + Send +", .expected = "(Bounds (Lifetime ' a) + (TraitBound (Path (PathSegment Send))) +)"},
      {.input = "(?Sized) + (for<'a> Tr<'a>)",
       .expected = "(Bounds (TraitBound ( ? (Path (PathSegment Sized)) )) + (TraitBound ( (BoundLifetimes for < "
                   "(LifetimeParam (Lifetime ' a)) >) (Path (PathSegment Tr (AngleBracketedArgs < (GenericArgument "
                   "(Lifetime ' a)) >))) )))"},
      {.input = "~const Drop + const Clone + async Fn()",
       .expected = "(Bounds (TraitBound ~ const (Path (PathSegment Drop))) + (TraitBound const (Path (PathSegment Clone))) "
                   "+ (TraitBound async (Path (PathSegment Fn (ParenthesizedArgs ( )) (ReturnType)))))"},
      {.input = "?for<'a> Tr",
       .expected = "(Bounds (TraitBound ? (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) (Path (PathSegment "
                   "Tr))))"},
      {.input = "use<'a, T> + Send",
       .expected = "(Bounds (PreciseCapture use < ' a , T >) + (TraitBound (Path (PathSegment Send))))"},
      {.input = "use<>", .expected = "(Bounds (PreciseCapture use < >))"},
      {.input = "::core::marker::Send",
       .expected = "(Bounds (TraitBound (Path : : (PathSegment core) : : (PathSegment marker) : : (PathSegment Send))))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(bounds, c, dump);
}

// `<T as Tr>::X` is accepted here because it stands on the type side of the predicate; as a bound
// it would be refused. The binder of `for<'a> &'a T` comes out as a child of the predicate, ahead
// of the type.
TEST(ParseGenerics, WhereClauses) {
  const Case cases[] = {
      {.input = "", .expected = "(WhereClause)"},
      {.input = "where", .expected = "(WhereClause where)"},
      {.input = "where T: Clone, 'a: 'b + 'c, U:,",
       .expected = "(WhereClause where (PredicateType (TypePath (Path (PathSegment T))) : (Bounds (TraitBound (Path "
                   "(PathSegment Clone))))) , (PredicateLifetime (Lifetime ' a) : (Bounds (Lifetime ' b) + (Lifetime ' "
                   "c))) , (PredicateType (TypePath (Path (PathSegment U))) :) ,)"},
      {.input = "where for<'a> &'a T: Send, [T]: Sized, <T as Tr>::X: Copy",
       .expected = "(WhereClause where (PredicateType (BoundLifetimes for < (LifetimeParam (Lifetime ' a)) >) "
                   "(TypeReference & (Lifetime ' a) (TypePath (Path (PathSegment T)))) : (Bounds (TraitBound (Path "
                   "(PathSegment Send))))) , (PredicateType (TypeSlice [ (TypePath (Path (PathSegment T))) ]) : (Bounds "
                   "(TraitBound (Path (PathSegment Sized))))) , (PredicateType (TypePath (QSelf < (TypePath (Path "
                   "(PathSegment T))) as (Path (PathSegment Tr)) >) (Path : : (PathSegment X))) : (Bounds (TraitBound "
                   "(Path (PathSegment Copy))))))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_where_clause, c, dump);

  // The clause ends before a body, a `;` or the `=` of a type alias.
  const Case ends[] = {
      {.input = "where T: A {}",
       .expected = "(WhereClause where (PredicateType (TypePath (Path (PathSegment T))) : (Bounds (TraitBound (Path "
                   "(PathSegment A))))) {})"},
      {.input = "where T: A, ;",
       .expected = "(WhereClause where (PredicateType (TypePath (Path (PathSegment T))) : (Bounds (TraitBound (Path "
                   "(PathSegment A))))) , ;)"},
      {.input = "where T: = u8",
       .expected = "(WhereClause where (PredicateType (TypePath (Path (PathSegment T))) :) = u8)"},
  };
  // In `where T: = u8` the `=` starts no bound and no comma follows, so the clause ends there.
  // `u8` then prints as a bare token, not as a TypePath, which shows that the clause parser never
  // read it.
  for (const Case& c : ends) grammar_test::expect_parses(where_clause_then_rest, c, dump, grammar_test::Root::Wrapped);
}

// Columns count from 1 and point at the offending token: in `<T U>` the `U` is at 4. Column 0 goes
// with the messages about the end of the input, where there is no token to point at.
TEST(ParseGenerics, Errors) {
  const ErrorCase cases[] = {
      {.input = "<T", .message = "unexpected end of input, expected one of: `,`, `>`", .column = 0},
      {.input = "<T U>", .message = "expected one of: `,`, `>`", .column = 4},
      {.input = "<1>", .message = "expected identifier", .column = 2},
      {.input = "<const N>", .message = "expected `:`", .column = 9},
      {.input = "<'a: Send>", .message = "expected one of: `,`, `>`", .column = 6},
      {.input = "<T: 1>", .message = "expected one of: `,`, `>`", .column = 5},
  };
  // `<'a: Send>` and `<T: 1>` fail in the parameter list and not in the bounds, because a colon
  // with nothing usable after it is valid. Hence the message names `,` and `>`.
  for (const ErrorCase& c : cases) grammar_test::expect_error(parse_generics, c, dump);
  const ErrorCase clause_errors[] = {
      {.input = "where T", .message = "unexpected end of input, expected `:`", .column = 0},
      {.input = "where 'a", .message = "unexpected end of input, expected `:`", .column = 0},
  };
  // The two rows reach the same message by different code: a type predicate checks for its colon
  // explicitly, a lifetime predicate through `expect_punct`.
  for (const ErrorCase& c : clause_errors) grammar_test::expect_error(parse_where_clause, c, dump);
  const ErrorCase bound_errors[] = {
      {.input = "1", .message = "expected trait or lifetime", .column = 1},
      {.input = "(A + B)", .message = "unexpected token", .column = 4},
      {.input = "use<'a", .message = "unexpected end of input, expected one of: `,`, `>`", .column = 0},
      {.input = "use<1>", .message = "expected lifetime or identifier", .column = 5},
      // One binder only: a second `for` after the modifiers is no path.
      {.input = "for<'a> ?for<'b> Tr", .message = "expected trait or lifetime", .column = 10},
  };
  // Here `1` is reported as a missing trait or lifetime, unlike in `<T: 1>`: parse_bounds is
  // called directly, with no look ahead to see whether a bound starts.
  for (const ErrorCase& c : bound_errors) grammar_test::expect_error(bounds, c, dump);
}

}  // namespace
}  // namespace pinfut
