/*
 * Parses short Rust snippets, runs the lifetime visitors over the resulting trees and compares the
 * printed tokens with expected source text. Both sides go through `render`, so differences in
 * spacing between generated and lexed tokens do not count. Since text alone would not show where a
 * generated token claims to come from, the tests also look up spans in the input and compare them
 * with those of the new lifetimes and parentheses. The visitors rewrite the tree in place, so each
 * table case parses a snippet of its own.
 */
#include "expand/lifetime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "expand/analysis_test_support.h"
#include "lexer/lexer.h"
#include "syntax/ast.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::lifetime_test {
namespace {

using analysis_test::ident_spans;
using analysis_test::parse_snippet;
using analysis_test::punct_spans;
using analysis_test::Snippet;

// The result may be null, so callers test it before they touch the tree.
std::unique_ptr<Snippet> parse_type_snippet(std::string_view source) {
  return parse_snippet(source, [](ParseStream& s) { return parse_type(s); });
}

// Tokens separated by single spaces whatever their spacing, a lifetime's
// apostrophe glued to its name: generated tokens and lexed expectations then
// read alike.
std::string render(const TokenBuffer& tokens, TokenRange range) {
  // Both tables are indexed by the numeric value of the token's delimiter, so their order has to
  // follow that enum. The last entry is empty: a group without visible delimiters prints as its
  // content alone.
  static constexpr std::string_view kOpen[] = {"(", "{", "[", ""};
  static constexpr std::string_view kClose[] = {")", "}", "]", ""};
  std::string out;
  // Collected first so that the loop below can tell whether another token follows. A group is one
  // entry here, and its content is printed by the recursive call.
  std::vector<TokenId> level;
  for (TokenId id : TokenLevel(tokens, range)) level.push_back(id);
  for (size_t i = 0; i < level.size(); ++i) {
    const Token& t = tokens[level[i]];
    if (t.is_group()) {
      auto d = static_cast<size_t>(t.delimiter);
      out += kOpen[d];
      out += render(tokens, tokens.content(level[i]));
      out += kClose[d];
    } else {
      out += to_string(tokens, level[i]);
    }
    // No space follows the last token of a level or an apostrophe: `&'a T` renders as `& 'a T`,
    // and `f(&self)` as `f (& self)`.
    if (i + 1 < level.size() && !t.is_punct('\'')) out += ' ';
  }
  return out;
}

std::string render(Snippet& snippet, NodeId node) { return render(snippet.tokens(), snippet.print(node)); }
// Expected text is lexed and printed by the same rules as the tree, so a case may be written in
// ordinary Rust spacing.
std::string render(std::string_view source) {
  LexedSource lexed = lex(source);
  return render(lexed.tokens, lexed.range);
}

// Keeps list order and duplicates, separated by one space; an empty list gives an empty string,
// which is what cases without explicit lifetimes expect.
std::string render_all(Snippet& snippet, const std::vector<NodeId>& lifetimes) {
  std::string out;
  for (NodeId l : lifetimes) out += (out.empty() ? "" : " ") + render(snippet, l);
  return out;
}

// The spans of the `'_` lifetimes of the input, apostrophe joined to name.
std::vector<Span> placeholder_spans(const TokenBuffer& tokens, TokenRange range) {
  std::vector<Span> out;
  // Goes by index instead of by level, so that a `'_` inside a group, such as the parameter list,
  // is found too. The bound leaves room for the token at `i + 1`.
  for (uint32_t i = range.begin; i + 1 < range.end; ++i) {
    if (tokens.at(i).is_punct('\'') && tokens.is_word(TokenId{i + 1}, "_")) {
      out.push_back(tokens.at(i).span.join(tokens.at(i + 1).span));
    }
  }
  return out;
}

// Both tokens of a made lifetime carry `span`, the apostrophe joint.
void expect_lifetime_at(const Tree& tree, NodeId lifetime, Span span, std::string_view context) {
  // The assertion guards the two child lookups below. It leaves only this helper on failure; the
  // calling test goes on.
  ASSERT_EQ(tree.child_count(lifetime), 2u) << context;
  const Token& quote = tree.token(tree.child(lifetime, 0).token());
  const Token& name = tree.token(tree.child(lifetime, 1).token());
  EXPECT_EQ(quote.spacing, Spacing::Joint) << context;
  EXPECT_EQ(quote.span, span) << context;
  EXPECT_EQ(name.span, span) << context;
}

// The receiver and the typed parameters of a signature.
std::vector<NodeId> fn_params(const Tree& tree, NodeId signature) {
  std::vector<NodeId> out;
  NodeId params = ast::Signature(tree, signature).params().id();
  if (!params.valid()) return out;
  // The parameter list also holds tokens such as commas, so children are picked by kind. Source
  // order is kept, which the tests rely on when they index the result.
  for (Element p : tree.children(params)) {
    if (tree.is(p, NodeKind::Receiver) || tree.is(p, NodeKind::FnArg)) out.push_back(p.node());
  }
  return out;
}

TEST(CollectLifetimes, OneCollectorNamesAcrossReceiverAndParameters) {
  auto parsed = parse_snippet("fn f(&self, a: &str, b: &'_ [u8], c: &'a T, d: Foo<'_>, e: Foo<'a>)",
                              [](ParseStream& s) { return parse_signature(s); });
  ASSERT_TRUE(parsed);
  Tree& tree = parsed->tree;
  CollectLifetimes collector(tree);
  for (NodeId param : fn_params(tree, parsed->node)) {
    // A receiver is walked whole because its `&` is a direct child of the Receiver node. For a
    // typed parameter the walk starts at the type, leaving the pattern out.
    collector.walk(tree.is(param, NodeKind::Receiver) ? Element(param) : ast::FnArg(tree, param).type().id());
  }
  EXPECT_EQ(render(*parsed, parsed->node),
            render("fn f(&'life0 self, a: &'life1 str, b: &'life2 [u8], c: &'a T, d: Foo<'life3>, e: Foo<'a>)"));
  // Numbers run on over the parameters: `&self` takes 0, `&str` 1, `&'_ [u8]` 2 and `Foo<'_>` 3.
  // Parameters `c` and `e` use no number, but each records its `'a`, hence the duplicate.
  EXPECT_EQ(render_all(*parsed, collector.elided), "'life0 'life1 'life2 'life3");
  EXPECT_EQ(render_all(*parsed, collector.explicit_lifetimes), "'a 'a");
  EXPECT_EQ(parsed->layout(parsed->node), "");

  // `'lifeN` stands at the `&` it follows, or where the `'_` stood.
  std::vector<Span> ampersands = punct_spans(parsed->tokens(), parsed->input(), '&');
  // `&'_ [u8]` has an ampersand as well, but its new name replaces the placeholder and takes the
  // placeholder's span, so the third lifetime is checked against this list.
  std::vector<Span> placeholders = placeholder_spans(parsed->tokens(), parsed->input());
  ASSERT_EQ(collector.elided.size(), 4u);
  expect_lifetime_at(tree, collector.elided[0], ampersands.at(0), "&self");
  expect_lifetime_at(tree, collector.elided[1], ampersands.at(1), "&str");
  expect_lifetime_at(tree, collector.elided[2], placeholders.at(0), "&'_ [u8]");
  expect_lifetime_at(tree, collector.elided[3], placeholders.at(1), "Foo<'_>");
}

// `expected` is the whole snippet after the walk, `elided` the number of names made, and
// `explicit_lifetimes` the recorded ones as `render_all` joins them.
struct CollectCase {
  std::string_view input;
  std::string_view expected;
  size_t elided;
  std::string_view explicit_lifetimes;
};

// Walks `node` with a fresh collector: the tree as rewritten, how many
// lifetimes were named and which explicit ones were seen.
void expect_collects(Snippet& snippet, NodeId node, const CollectCase& c) {
  CollectLifetimes collector(snippet.tree);
  // The walk changes the snippet, so a node can be checked only once: on a second walk the new
  // `'life0` would count as an explicit lifetime.
  collector.walk(node);
  EXPECT_EQ(render(snippet, node), render(c.expected)) << c.input;
  EXPECT_EQ(collector.elided.size(), c.elided) << c.input;
  EXPECT_EQ(render_all(snippet, collector.explicit_lifetimes), c.explicit_lifetimes) << c.input;
  EXPECT_EQ(snippet.layout(node), "") << c.input;
}

TEST(CollectLifetimes, TypesWalkedWithAFreshCollector) {
  // In the tuple with `Vec<&u8>`, the function pointers are handed to an inner collector that
  // names nothing, so the outer count is still zero at `Vec` and reaches 1 at `Foo<'_, ..>`. In
  // `(&mut T, [&'a U; 2], &[&u8])` the explicit `'a` uses no number, and the last element takes 1
  // for the slice reference and 2 for the one inside it.
  const CollectCase cases[] = {
      {.input = "&&T", .expected = "&'life0 &'life1 T", .elided = 2, .explicit_lifetimes = ""},
      {.input = "&'static str", .expected = "&'static str", .elided = 0, .explicit_lifetimes = "'static"},
      {.input = "Box<dyn Trait + '_>", .expected = "Box<dyn Trait + '_>", .elided = 0, .explicit_lifetimes = ""},
      // Function pointers and parenthesised arguments elide on their own:
      // nothing in them is named, explicit lifetimes are still recorded, and
      // the walk names again after them.
      {.input = "fn(&u8, Foo<'_>) -> &u8",
       .expected = "fn(&u8, Foo<'_>) -> &u8",
       .elided = 0,
       .explicit_lifetimes = ""},
      {.input = "for<'a> fn(&'a u8, &u8)",
       .expected = "for<'a> fn(&'a u8, &u8)",
       .elided = 0,
       .explicit_lifetimes = "'a"},
      {.input = "&(dyn Fn(&str) -> bool + Sync)",
       .expected = "&'life0 (dyn Fn(&str) -> bool + Sync)",
       .elided = 1,
       .explicit_lifetimes = ""},
      {.input = "impl FnMut(&'a u8, &u8) -> &u8",
       .expected = "impl FnMut(&'a u8, &u8) -> &u8",
       .elided = 0,
       .explicit_lifetimes = "'a"},
      {.input = "Box<dyn my::Callback(Foo<'_>) -> Bar<'_> + '_>",
       .expected = "Box<dyn my::Callback(Foo<'_>) -> Bar<'_> + '_>",
       .elided = 0,
       .explicit_lifetimes = ""},
      {.input = "(fn(&u8) -> fn(&u8), Vec<&u8>, Foo<'_, fn(&u8)>)",
       .expected = "(fn(&u8) -> fn(&u8), Vec<&'life0 u8>, Foo<'life1, fn(&u8)>)",
       .elided = 2,
       .explicit_lifetimes = ""},
      {.input = "<T as Tr<'_>>::X<'b>", .expected = "<T as Tr<'life0>>::X<'b>", .elided = 1, .explicit_lifetimes = "'b"},
      {.input = "impl Iterator<Item = &'_ u8> + 'a",
       .expected = "impl Iterator<Item = &'life0 u8> + 'a",
       .elided = 1,
       .explicit_lifetimes = ""},
      {.input = "(&mut T, [&'a U; 2], &[&u8])",
       .expected = "(&'life0 mut T, [&'a U; 2], &'life1 [&'life2 u8])",
       .elided = 3,
       .explicit_lifetimes = "'a"},
      {.input = "Foo<'a, 'a, 'static, Bar<'_>>",
       .expected = "Foo<'a, 'a, 'static, Bar<'life0>>",
       .elided = 1,
       .explicit_lifetimes = "'a 'a 'static"},
  };
  for (const CollectCase& c : cases) {
    auto parsed = parse_type_snippet(c.input);
    if (parsed) expect_collects(*parsed, parsed->node, c);
  }
}

// The reference hook names its own `&` before it lets the walk go on to the children, which is why
// the outer reference gets the lower number.
TEST(CollectLifetimes, NestedReferencesNameOuterFirstAtTheirOwnAmpersand) {
  auto parsed = parse_type_snippet("&&T");
  ASSERT_TRUE(parsed);
  CollectLifetimes collector(parsed->tree);
  collector.walk(parsed->node);
  std::vector<Span> ampersands = punct_spans(parsed->tokens(), parsed->input(), '&');
  ASSERT_EQ(collector.elided.size(), 2u);
  expect_lifetime_at(parsed->tree, collector.elided[0], ampersands.at(0), "outer");
  expect_lifetime_at(parsed->tree, collector.elided[1], ampersands.at(1), "inner");
  // The tree holds the same lifetimes as the list.
  EXPECT_EQ(render(*parsed, parsed->node), render("&'life0 &'life1 T"));
  NodeId outer = parsed->node;
  NodeId inner = ast::TypeReference(parsed->tree, outer).elem().id();
  // Compares node ids, not text: the list must hold the very node that stands in the tree, not an
  // equal copy.
  EXPECT_EQ(ast::TypeReference(parsed->tree, outer).lifetime().id(), collector.elided[0]);
  EXPECT_EQ(ast::TypeReference(parsed->tree, inner).lifetime().id(), collector.elided[1]);
}

TEST(CollectLifetimes, ReceiverForms) {
  // With `&` forms the receiver hook names the lifetime itself and stops. `self: Pin<&mut Self>`
  // has no `&` among the receiver's direct children, so the walk goes down into the type and the
  // reference hook does the naming.
  const CollectCase cases[] = {
      {.input = "self", .expected = "self", .elided = 0, .explicit_lifetimes = ""},
      {.input = "mut self", .expected = "mut self", .elided = 0, .explicit_lifetimes = ""},
      {.input = "&self", .expected = "&'life0 self", .elided = 1, .explicit_lifetimes = ""},
      {.input = "&mut self", .expected = "&'life0 mut self", .elided = 1, .explicit_lifetimes = ""},
      {.input = "&'a self", .expected = "&'a self", .elided = 0, .explicit_lifetimes = "'a"},
      {.input = "&'_ mut self", .expected = "&'life0 mut self", .elided = 1, .explicit_lifetimes = ""},
      {.input = "self: &Self", .expected = "self: &'life0 Self", .elided = 1, .explicit_lifetimes = ""},
      {.input = "self: Pin<&mut Self>", .expected = "self: Pin<&'life0 mut Self>", .elided = 1, .explicit_lifetimes = ""},
      {.input = "self: &'a Self", .expected = "self: &'a Self", .elided = 0, .explicit_lifetimes = "'a"},
      {.input = "self: Box<Self>", .expected = "self: Box<Self>", .elided = 0, .explicit_lifetimes = ""},
  };
  for (const CollectCase& c : cases) {
    // A receiver exists only inside a signature, so each form is wrapped in a function with that
    // single parameter.
    std::string source = "fn f(" + std::string(c.input) + ")";
    auto parsed = parse_snippet(source, [](ParseStream& s) { return parse_signature(s); });
    if (!parsed) continue;
    std::vector<NodeId> params = fn_params(parsed->tree, parsed->node);
    // Guards `params[0]`. A failure here ends the whole test, whereas a snippet that did not parse
    // skips just its own case.
    ASSERT_EQ(params.size(), 1u) << c.input;
    ASSERT_TRUE(parsed->tree.is(params[0], NodeKind::Receiver)) << c.input;
    expect_collects(*parsed, params[0], c);
  }
}

// Counting goes on across the walks of one collector and starts again with
// the next collector.
TEST(CollectLifetimes, NamesCountFromZeroPerCollector) {
  auto parsed = parse_snippet("fn f(a: &A, b: &B, c: &C)", [](ParseStream& s) { return parse_signature(s); });
  ASSERT_TRUE(parsed);
  Tree& tree = parsed->tree;
  std::vector<NodeId> params = fn_params(tree, parsed->node);
  ASSERT_EQ(params.size(), 3u);
  std::vector<Span> ampersands = punct_spans(parsed->tokens(), parsed->input(), '&');
  CollectLifetimes first(tree);
  first.walk(ast::FnArg(tree, params[0]).type().id());
  first.walk(ast::FnArg(tree, params[1]).type().id());
  EXPECT_EQ(render_all(*parsed, first.elided), "'life0 'life1");
  ASSERT_EQ(first.elided.size(), 2u);
  expect_lifetime_at(tree, first.elided[1], ampersands.at(1), "second walk");
  // The number comes from the size of the collector's own list, so a new collector starts at zero
  // again. Here that gives `c` the same `'life0` as `a`, which is why one signature must not be
  // split between collectors.
  CollectLifetimes second(tree);
  second.walk(ast::FnArg(tree, params[2]).type().id());
  EXPECT_EQ(render_all(*parsed, second.elided), "'life0");
  EXPECT_EQ(render(*parsed, parsed->node), render("fn f(a: &'life0 A, b: &'life1 B, c: &'life0 C)"));

  // The name is passed without its apostrophe, and both tokens get the given span.
  NodeId made = make_lifetime(tree, "life7", Span::input(4));
  EXPECT_EQ(render(*parsed, made), "'life7");
  expect_lifetime_at(tree, made, Span::input(4), "make_lifetime");
}

TEST(AddLifetimeToImplTrait, BoundsEveryImplTraitAndParenthesisesDirectOperands) {
  struct Case {
    std::string_view input;
    std::string_view expected;
    // The token whose span the added parentheses carry: the n-th `ch` of the
    // input; `ch == 0` for no parentheses added.
    char paren_at = 0;
    // Counts from zero, and is read only when `paren_at` is set.
    size_t occurrence = 0;
  };
  // In `&&impl A` the outer reference's operand is another reference, so only the second `&` adds
  // parentheses, hence `occurrence = 1`. `&(impl Display)` already has a parenthesised operand and
  // gets no second pair. The `->` of `fn()` adds them while the one of `dyn Fn()` does not, since
  // the hook acts on function-pointer types. The last two inputs hold their `impl` in an
  // expression or a block, which the visitor skips, so they come back unchanged.
  const Case cases[] = {
      {.input = "impl Display", .expected = "impl 'pinfut + Display"},
      {.input = "impl Display + 'static", .expected = "impl 'pinfut + Display + 'static"},
      {.input = "impl 'a + Display", .expected = "impl 'pinfut + 'a + Display"},
      {.input = "&impl Display", .expected = "&(impl 'pinfut + Display)", .paren_at = '&'},
      {.input = "&'a mut impl Iterator<Item = impl Debug>",
       .expected = "&'a mut (impl 'pinfut + Iterator<Item = impl 'pinfut + Debug>)",
       .paren_at = '&'},
      {.input = "&&impl A", .expected = "&&(impl 'pinfut + A)", .paren_at = '&', .occurrence = 1},
      {.input = "*const impl A", .expected = "*const (impl 'pinfut + A)", .paren_at = '*'},
      {.input = "*mut impl A", .expected = "*mut (impl 'pinfut + A)", .paren_at = '*'},
      {.input = "fn() -> impl A", .expected = "fn() -> (impl 'pinfut + A)", .paren_at = '-'},
      {.input = "Box<impl Fn()>", .expected = "Box<impl 'pinfut + Fn()>"},
      {.input = "&(impl Display)", .expected = "&(impl 'pinfut + Display)"},
      {.input = "(impl A, [impl B], [impl C; 2])", .expected = "(impl 'pinfut + A, [impl 'pinfut + B], [impl 'pinfut + C; 2])"},
      {.input = "Box<dyn Fn() -> impl A>", .expected = "Box<dyn Fn() -> impl 'pinfut + A>"},
      {.input = "[u8; size_of::<impl A>()]", .expected = "[u8; size_of::<impl A>()]"},
      {.input = "Foo<{ size_of::<impl A>() }>", .expected = "Foo<{ size_of::<impl A>() }>"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_type_snippet(c.input);
    if (!parsed) continue;
    AddLifetimeToImplTrait(parsed->tree).walk(parsed->node);
    const TokenBuffer& tokens = parsed->tokens();
    // The printed range indexes the same token buffer as the input range, so the checks below can
    // read both through `tokens`.
    TokenRange out = parsed->print(parsed->node);
    EXPECT_EQ(render(tokens, out), render(c.expected)) << c.input;
    EXPECT_EQ(parsed->layout(parsed->node), "") << c.input;

    // `'pinfut +` at the span of its `impl`, outer impl first.
    std::vector<Span> impls = ident_spans(tokens, parsed->input(), "impl");
    size_t made = 0;
    // Starts one token in and stops one early because the body reads both neighbours of `pinfut`:
    // the apostrophe before it and the `+` after it.
    for (uint32_t i = out.begin + 1; i + 1 < out.end; ++i) {
      if (!tokens.is_word(TokenId{i}, "pinfut")) continue;
      // Keeps `impls[made]` in range. The two counts are not required to be equal at the end,
      // because an `impl` inside a const expression gets no lifetime; the text comparison above
      // covers how many were added.
      ASSERT_LT(made, impls.size()) << c.input;
      EXPECT_EQ(tokens.at(i - 1).span, impls[made]) << c.input;
      EXPECT_EQ(tokens.at(i).span, impls[made]) << c.input;
      EXPECT_TRUE(tokens.at(i + 1).is_punct('+')) << c.input;
      EXPECT_EQ(tokens.at(i + 1).span, impls[made]) << c.input;
      ++made;
    }

    // Added parentheses: a group whose span is no input group's.
    std::vector<Span> input_groups;
    for (uint32_t i = parsed->input().begin; i < parsed->input().end; ++i) {
      if (tokens.at(i).is_group()) input_groups.push_back(tokens.at(i).span);
    }
    std::vector<Span> added;
    for (uint32_t i = out.begin; i < out.end; ++i) {
      const Token& t = tokens.at(i);
      // Generated parentheses carry the span of a `&`, `*` or `-`, so looking the span up among
      // the input's groups tells them from parentheses that were written in the source.
      if (t.is_group() && std::find(input_groups.begin(), input_groups.end(), t.span) == input_groups.end()) {
        added.push_back(t.span);
      }
    }
    std::vector<Span> expected_added;
    if (c.paren_at != 0) {
      // For `fn() -> impl A` this is the span of the `-`, the first token of the arrow. `at`
      // throws if the input has no such occurrence, so a wrong table entry cannot pass unnoticed.
      expected_added.push_back(punct_spans(tokens, parsed->input(), c.paren_at).at(c.occurrence));
    }
    // Whole lists are compared, so a surplus pair of parentheses fails as well as a missing one;
    // with `paren_at` unset the list must be empty.
    EXPECT_EQ(added, expected_added) << c.input;
  }
}

TEST(ParenthesizeImplTrait, LeavesOtherTypesAlone) {
  auto parsed = parse_type_snippet("&dyn A");
  ASSERT_TRUE(parsed);
  Tree& tree = parsed->tree;
  // The last child of the reference is its operand, `dyn A`. As that is not an `impl Trait` node,
  // the function returns before it uses the span or changes the tree.
  parenthesize_impl_trait(tree, parsed->node, tree.child_count(parsed->node) - 1, Span::input(9));
  EXPECT_EQ(render(*parsed, parsed->node), render("&dyn A"));
}

}  // namespace
}  // namespace pinfut::lifetime_test
