/*
 * Feeds short source strings to the attribute, visibility, lifetime and macro parsers and compares
 * the dumped tree, or the error message and column, with a table row. Parsers that build one node
 * are passed to the helpers directly. The adapters cover what a single call cannot show: each
 * takes a marker first, then runs its parsers over one shared stream, so whatever they build can
 * be wrapped from that marker.
 */
#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

// Outer then inner attributes collected into one node, as an item body does.
bool attribute_lists(ParseStream& s) {
  ParseStream::Marker out = s.start();
  // The order matters: the outer loop stops at `#` `!`, since it wants a bracket group right after
  // `#`, and leaves the rest to the inner loop. An outer attribute after an inner one would stay
  // unread.
  if (!parse_outer_attributes(s) || !parse_inner_attributes(s)) return false;
  s.finish(out, NodeKind::File);
  return true;
}

bool macro(ParseStream& s) {
  // The marker must precede the path, because parse_macro_after_path reads the first element built
  // since it as the path and then wraps everything from there into the Macro node. If the path
  // fails, `&&` stops before that element is looked up.
  ParseStream::Marker path = s.start();
  return parse_path(s, PathStyle::Mod) && parse_macro_after_path(s, path);
}

// The visibility, then the tokens left after it, in one node.
bool visibility_then_rest(ParseStream& s) {
  ParseStream::Marker out = s.start();
  if (!parse_visibility(s)) return false;
  // Takes the leftovers as plain tokens, so a group that parse_visibility rewound over shows up
  // beside the Visibility node instead of inside it.
  s.take(s.remaining());
  s.finish(out, NodeKind::Field);
  return true;
}

TEST(ParseAttr, Attributes) {
  // The bracket content is only checked, then kept as one group token, so even the `concat!` value
  // dumps as tokens and not as expression nodes. `doc = "text"` has exactly three tokens and takes
  // the shortcut that never enters the group.
  const Case cases[] = {
      {.input = "#[inline]", .expected = "(Attribute # [inline])"},
      {.input = "#![allow(dead_code)]", .expected = "(Attribute # ! [allow (dead_code)])"},
      {.input = "#[doc = \"text\"]", .expected = "(Attribute # [doc = \"text\"])"},
      {.input = "#[path = concat!(\"a\", \"b\")]", .expected = "(Attribute # [path = concat ! (\"a\" , \"b\")])"},
      {.input = "#[unsafe(no_mangle)]", .expected = "(Attribute # [unsafe (no_mangle)])"},
      {.input = "#[unsafe(export_name = \"f\")]", .expected = "(Attribute # [unsafe (export_name = \"f\")])"},
      {.input = "#[::tool::attr{ any tokens }]", .expected = "(Attribute # [:: tool :: attr {any tokens}])"},
      {.input = "#[r#async[x]]", .expected = "(Attribute # [r#async [x]])"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_attribute, c, dump);
  grammar_test::expect_parses(
      attribute_lists,
      {.input = "#[a] #[b] #![c]", .expected = "(File (Attribute # [a]) (Attribute # [b]) (Attribute # ! [c]))"}, dump);
}

TEST(ParseAttr, AttributeErrors) {
  // Columns count from 1. When the content ends too early, the column is that of the opening
  // bracket: `#[a =]` gives 2. `_ = "x"` has the shortcut's three tokens, but the shortcut refuses
  // `_`, so the full check reports it.
  const ErrorCase cases[] = {
      {.input = "#[]", .message = "unexpected end of input, expected identifier", .column = 2},
      {.input = "#[1]", .message = "expected identifier", .column = 3},
      {.input = "#[_ = \"x\"]", .message = "expected identifier", .column = 3},
      {.input = "#[a::]", .message = "unexpected end of input, expected identifier", .column = 2},
      {.input = "#[a b]", .message = "expected one of: `(`, `[`, `{`, `=`", .column = 5},
      {.input = "#[a(b) c]", .message = "unexpected token", .column = 8},
      {.input = "#[a =]", .message = "unexpected end of input, expected expression", .column = 2},
      {.input = "#[unsafe(a b)]", .message = "expected one of: `(`, `[`, `{`, `=`", .column = 12},
      {.input = "#(a)", .message = "expected `[`", .column = 2},
  };
  for (const ErrorCase& c : cases) grammar_test::expect_error(parse_attribute, c, dump);
}

TEST(ParseAttr, Visibility) {
  // Empty input still yields a Visibility node, just one without children.
  const Case cases[] = {
      {.input = "", .expected = "(Visibility)"},
      {.input = "pub", .expected = "(Visibility pub)"},
      {.input = "pub(crate)", .expected = "(Visibility pub (crate))"},
      {.input = "pub(self)", .expected = "(Visibility pub (self))"},
      {.input = "pub(super)", .expected = "(Visibility pub (super))"},
      {.input = "pub(in crate::a)", .expected = "(Visibility pub (in crate :: a))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(parse_visibility, c, dump);

  // In `struct S(pub (u8, u8))` the group is the field's type, not part of
  // the visibility.
  const Case rest[] = {
      {.input = "pub (u8, u8)", .expected = "(Field (Visibility pub) (u8 , u8))"},
      {.input = "pub (crate::A)", .expected = "(Field (Visibility pub) (crate :: A))"},
      {.input = "pub(crate) u8", .expected = "(Field (Visibility pub (crate)) u8)"},
  };
  for (const Case& c : rest) grammar_test::expect_parses(visibility_then_rest, c, dump, grammar_test::Root::Wrapped);
  // After `in` the parser is committed: a bad path is an error, not a reason to leave the group as
  // a type.
  grammar_test::expect_error(parse_visibility, {.input = "pub(in 1)", .message = "expected identifier", .column = 8},
                             dump);
}

TEST(ParseAttr, LifetimesAndMacros) {
  // A lifetime is two tokens, the quote and the identifier, hence the space in the dump.
  const Case lifetimes[] = {
      {.input = "'a", .expected = "(Lifetime ' a)"},
      {.input = "'static", .expected = "(Lifetime ' static)"},
      {.input = "'_", .expected = "(Lifetime ' _)"},
  };
  for (const Case& c : lifetimes) grammar_test::expect_parses(parse_lifetime, c, dump);
  grammar_test::expect_error(parse_lifetime, {.input = "a", .message = "expected lifetime", .column = 1}, dump);

  const Case macros[] = {
      {.input = "m!(a b)", .expected = "(Macro (Path (PathSegment m)) ! (a b))"},
      {.input = "a::m![]", .expected = "(Macro (Path (PathSegment a) : : (PathSegment m)) ! [])"},
      {.input = "macro_rules! name { () => {} }",
       .expected = "(Macro (Path (PathSegment macro_rules)) ! name {() => {}})"},
      // 2015-edition crates may name a macro after a later keyword.
      {.input = "macro_rules! try {}", .expected = "(Macro (Path (PathSegment macro_rules)) ! try {})"},
  };
  for (const Case& c : macros) grammar_test::expect_parses(macro, c, dump);
  // Running out of input outside any group gives column 0. A name after `!` is accepted for
  // `macro_rules` only, so `m! x {}` fails at `x`.
  const ErrorCase errors[] = {
      {.input = "m", .message = "unexpected end of input, expected `!`", .column = 0},
      {.input = "m! x {}", .message = "expected one of: `(`, `[`, `{`", .column = 4},
      {.input = "macro_rules! {}", .message = "expected identifier", .column = 14},
  };
  for (const ErrorCase& c : errors) grammar_test::expect_error(macro, c, dump);
}

}  // namespace
}  // namespace pinfut
