/*
 * Parses qualified paths with `parse_qpath` in each of the three styles and compares the dumped
 * tree, or the error message and column, with a table. `path_then_rest` is the parser that the
 * tables run: it gathers the path, and whatever the path left unread, under one ExprPath. A single
 * expected string therefore shows both the tree and the token where the path stopped. The error
 * cases use expression style only.
 */
#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// Leaves what follows the path as plain children, to show where it stopped.
template <PathStyle style>
bool path_then_rest(ParseStream& s) {
  ParseStream::Marker out = s.start();
  if (!parse_qpath(s, style)) return false;
  // The count is taken after the path is parsed, so these are just the tokens the path refused:
  // `<` and `c` for `a::b < c` in expression style. A leftover is no failure here, so it has to
  // show up in the expected string.
  s.take(s.remaining());
  // `out` was started before the path, so a QSelf and its Path become siblings under this node,
  // followed by the leftover tokens.
  s.finish(out, NodeKind::ExprPath);
  return true;
}

// `f::<Vec<u8>>()` covers the closing `>>`: the inner arguments take its first `>` and the outer
// ones the second. The `()` after it stays outside the path, since expression style opens no
// parenthesized arguments.
TEST(ParsePath, ExpressionStyleTakesArgumentsOnlyAfterTurbofish) {
  const Case cases[] = {
      {.input = "a::b < c", .expected = "(ExprPath (Path (PathSegment a) : : (PathSegment b)) < c)"},
      {.input = "f(x)", .expected = "(ExprPath (Path (PathSegment f)) (x))"},
      {.input = "Vec::<u8>::new",
       .expected = "(ExprPath (Path (PathSegment Vec (AngleBracketedArgs : : < (GenericArgument (TypePath (Path "
                   "(PathSegment u8)))) >)) : : (PathSegment new)))"},
      {.input = "f::<Vec<u8>>()",
       .expected = "(ExprPath (Path (PathSegment f (AngleBracketedArgs : : < (GenericArgument (TypePath (Path "
                   "(PathSegment Vec (AngleBracketedArgs < (GenericArgument (TypePath (Path (PathSegment u8)))) >))))) "
                   ">))) ())"},
      {.input = "<T as Default>::default",
       .expected = "(ExprPath (QSelf < (TypePath (Path (PathSegment T))) as (Path (PathSegment Default)) >) (Path : : "
                   "(PathSegment default)))"},
      {.input = "<[u8]>::len",
       .expected = "(ExprPath (QSelf < (TypeSlice [ (TypePath (Path (PathSegment u8))) ]) >) (Path : : (PathSegment "
                   "len)))"},
      {.input = "::std::mem::drop",
       .expected = "(ExprPath (Path : : (PathSegment std) : : (PathSegment mem) : : (PathSegment drop)))"},
      {.input = "super::super::x",
       .expected = "(ExprPath (Path (PathSegment super) : : (PathSegment super) : : (PathSegment x)))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(path_then_rest<PathStyle::Expression>, c, dump, grammar_test::Root::Wrapped);
}

// `Fn(u8)` has no `->`, yet its segment still ends with an empty ReturnType. In mod style, the
// `<c>` of `a::b<c>` is left over as three separate tokens.
TEST(ParsePath, TypeAndModStyles) {
  const Case type_style[] = {
      {.input = "Fn(u8)", .expected = "(ExprPath (Path (PathSegment Fn (ParenthesizedArgs ( (TypePath (Path "
                                      "(PathSegment u8))) )) (ReturnType))))"},
      {.input = "A<u8>::B", .expected = "(ExprPath (Path (PathSegment A (AngleBracketedArgs < (GenericArgument "
                                        "(TypePath (Path (PathSegment u8)))) >)) : : (PathSegment B)))"},
  };
  for (const Case& c : type_style) grammar_test::expect_parses(path_then_rest<PathStyle::Type>, c, dump, grammar_test::Root::Wrapped);
  const Case mod_style[] = {
      {.input = "a::b<c>", .expected = "(ExprPath (Path (PathSegment a) : : (PathSegment b)) < c >)"},
  };
  for (const Case& c : mod_style) grammar_test::expect_parses(path_then_rest<PathStyle::Mod>, c, dump, grammar_test::Root::Wrapped);
}

// Columns count from 1, and 0 stands for the end of the whole input. `a::<` never enters the
// argument loop and `a::<u8` leaves it for want of a comma, so both reach the same lookahead and
// give the same message.
TEST(ParsePath, Errors) {
  const ErrorCase cases[] = {
      {.input = "a::", .message = "unexpected end of input, expected identifier", .column = 0},
      {.input = "a::<", .message = "unexpected end of input, expected one of: `,`, `>`", .column = 0},
      {.input = "a::<u8", .message = "unexpected end of input, expected one of: `,`, `>`", .column = 0},
      {.input = "<T as>::x", .message = "expected identifier", .column = 6},
      {.input = "<T>x", .message = "expected `::`", .column = 4},
      {.input = "_", .message = "expected identifier", .column = 1},
      {.input = "a::while", .message = "expected identifier", .column = 4},
  };
  for (const ErrorCase& c : cases) grammar_test::expect_error(path_then_rest<PathStyle::Expression>, c, dump);
}

}  // namespace
}  // namespace pinfut
