#include "syntax/grammar_test_support.h"

namespace pinfut {
namespace {

using grammar_test::Case;
using grammar_test::ErrorCase;

Result<Node> attribute(ParseStream& s) { return parse_attribute(s); }
Result<Node> visibility(ParseStream& s) { return parse_visibility(s); }
Result<Node> lifetime(ParseStream& s) { return parse_lifetime(s); }

// Outer then inner attributes collected into one node, as an item body does.
Result<Node> attribute_lists(ParseStream& s) {
  Node out(NodeKind::File);
  PINFUT_CHECK(parse_outer_attributes(s, out));
  PINFUT_CHECK(parse_inner_attributes(s, out));
  return out;
}

Result<Node> macro(ParseStream& s) {
  PINFUT_TRY(Node path, parse_path(s, PathStyle::Mod));
  return parse_macro_after_path(s, std::move(path));
}

TEST(ParseAttr, Attributes) {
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
  for (const Case& c : cases) grammar_test::expect_parses(attribute, c, dump);
  grammar_test::expect_parses(
      attribute_lists,
      {.input = "#[a] #[b] #![c]", .expected = "(File (Attribute # [a]) (Attribute # [b]) (Attribute # ! [c]))"}, dump);
}

TEST(ParseAttr, AttributeErrors) {
  const ErrorCase cases[] = {
      {.input = "#[]", .message = "unexpected end of input, expected identifier", .column = 2},
      {.input = "#[1]", .message = "expected identifier", .column = 3},
      {.input = "#[a::]", .message = "unexpected end of input, expected identifier", .column = 2},
      {.input = "#[a b]", .message = "expected one of: `(`, `[`, `{`, `=`", .column = 5},
      {.input = "#[a(b) c]", .message = "unexpected token", .column = 8},
      {.input = "#[a =]", .message = "unexpected end of input, expected expression", .column = 2},
      {.input = "#[unsafe(a b)]", .message = "expected one of: `(`, `[`, `{`, `=`", .column = 12},
      {.input = "#(a)", .message = "expected `[`", .column = 2},
  };
  for (const ErrorCase& c : cases) grammar_test::expect_error(attribute, c, dump);
}

TEST(ParseAttr, Visibility) {
  const Case cases[] = {
      {.input = "", .expected = "(Visibility)"},
      {.input = "pub", .expected = "(Visibility pub)"},
      {.input = "pub(crate)", .expected = "(Visibility pub (crate))"},
      {.input = "pub(self)", .expected = "(Visibility pub (self))"},
      {.input = "pub(super)", .expected = "(Visibility pub (super))"},
      {.input = "pub(in crate::a)", .expected = "(Visibility pub (in crate :: a))"},
  };
  for (const Case& c : cases) grammar_test::expect_parses(visibility, c, dump);

  // In `struct S(pub (u8, u8))` the group is the field's type, not part of
  // the visibility.
  auto visibility_then_rest = [](ParseStream& s) -> Result<Node> {
    PINFUT_TRY(Node vis, parse_visibility(s));
    Node out(NodeKind::Field);
    out.push(std::move(vis));
    while (!s.is_empty()) out.push(s.take());
    return out;
  };
  const Case rest[] = {
      {.input = "pub (u8, u8)", .expected = "(Field (Visibility pub) (u8 , u8))"},
      {.input = "pub (crate::A)", .expected = "(Field (Visibility pub) (crate :: A))"},
      {.input = "pub(crate) u8", .expected = "(Field (Visibility pub (crate)) u8)"},
  };
  for (const Case& c : rest) grammar_test::expect_parses(visibility_then_rest, c, dump);
  grammar_test::expect_error(visibility, {.input = "pub(in 1)", .message = "expected identifier", .column = 8}, dump);
}

TEST(ParseAttr, LifetimesAndMacros) {
  const Case lifetimes[] = {
      {.input = "'a", .expected = "(Lifetime ' a)"},
      {.input = "'static", .expected = "(Lifetime ' static)"},
      {.input = "'_", .expected = "(Lifetime ' _)"},
  };
  for (const Case& c : lifetimes) grammar_test::expect_parses(lifetime, c, dump);
  grammar_test::expect_error(lifetime, {.input = "a", .message = "expected lifetime", .column = 1}, dump);

  const Case macros[] = {
      {.input = "m!(a b)", .expected = "(Macro (Path (PathSegment m)) ! (a b))"},
      {.input = "a::m![]", .expected = "(Macro (Path (PathSegment a) : : (PathSegment m)) ! [])"},
      {.input = "macro_rules! name { () => {} }",
       .expected = "(Macro (Path (PathSegment macro_rules)) ! name {() => {}})"},
      // 2015-edition crates may name a macro after a later keyword.
      {.input = "macro_rules! try {}", .expected = "(Macro (Path (PathSegment macro_rules)) ! try {})"},
  };
  for (const Case& c : macros) grammar_test::expect_parses(macro, c, dump);
  const ErrorCase errors[] = {
      {.input = "m", .message = "unexpected end of input, expected `!`", .column = 0},
      {.input = "m! x {}", .message = "expected one of: `(`, `[`, `{`", .column = 4},
      {.input = "macro_rules! {}", .message = "expected identifier", .column = 14},
  };
  for (const ErrorCase& c : errors) grammar_test::expect_error(macro, c, dump);
}

}  // namespace
}  // namespace pinfut
