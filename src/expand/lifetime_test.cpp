#include "lifetime.h"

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

namespace pinfut::lifetime_test {
namespace {

using analysis_test::flat;
using analysis_test::ident_spans;
using analysis_test::Parsed;
using analysis_test::parse_snippet;
using analysis_test::punct_spans;

std::optional<Parsed> parse_type_snippet(std::string_view source) {
  return parse_snippet(source, [](ParseStream& s) { return parse_type(s); });
}

// Tokens separated by single spaces whatever their spacing, a lifetime's
// apostrophe glued to its name: generated tokens and lexed expectations then
// read alike.
std::string render(const TokenStream& tokens) {
  static constexpr std::string_view kOpen[] = {"(", "{", "[", ""};
  static constexpr std::string_view kClose[] = {")", "}", "]", ""};
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& t = tokens[i];
    if (t.is_group()) {
      auto d = static_cast<size_t>(t.delimiter);
      out += kOpen[d];
      out += render(t.stream);
      out += kClose[d];
    } else {
      out += to_string(t);
    }
    if (i + 1 < tokens.size() && !t.is_punct('\'')) out += ' ';
  }
  return out;
}

std::string render(const Node& node) { return render(print(node)); }
std::string render(std::string_view source) { return render(lex(source).tokens); }

std::string render_all(const std::vector<Node>& lifetimes) {
  std::string out;
  for (const Node& l : lifetimes) out += (out.empty() ? "" : " ") + render(l);
  return out;
}

// The spans of the `'_` lifetimes of the input, apostrophe joined to name.
std::vector<Span> placeholder_spans(const TokenStream& tokens) {
  std::vector<const TokenTree*> all = flat(tokens);
  std::vector<Span> out;
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i]->is_punct('\'') && all[i + 1]->is_ident("_")) out.push_back(all[i]->span.join(all[i + 1]->span));
  }
  return out;
}

// Both tokens of a made lifetime carry `span`, the apostrophe joint.
void expect_lifetime_at(const Node& lifetime, Span span, std::string_view context) {
  ASSERT_EQ(lifetime.children.size(), 2u) << context;
  EXPECT_EQ(lifetime.children[0].token.spacing, Spacing::Joint) << context;
  EXPECT_EQ(lifetime.children[0].token.span, span) << context;
  EXPECT_EQ(lifetime.children[1].token.span, span) << context;
}

std::vector<Node*> fn_params(Node& signature) {
  std::vector<Node*> out;
  Node* params = signature.child(NodeKind::FnParams);
  if (params == nullptr) return out;
  for (Node& p : params->children) {
    if (p.is(NodeKind::Receiver) || p.is(NodeKind::FnArg)) out.push_back(&p);
  }
  return out;
}

TEST(CollectLifetimes, OneCollectorNamesAcrossReceiverAndParameters) {
  auto parsed = parse_snippet("fn f(&self, a: &str, b: &'_ [u8], c: &'a T, d: Foo<'_>, e: Foo<'a>)",
                              [](ParseStream& s) { return parse_signature(s); });
  ASSERT_TRUE(parsed);
  CollectLifetimes collector;
  for (Node* param : fn_params(parsed->node)) {
    collector.visit(param->is(NodeKind::Receiver) ? *param : param->children.back());
  }
  EXPECT_EQ(render(parsed->node),
            render("fn f(&'life0 self, a: &'life1 str, b: &'life2 [u8], c: &'a T, d: Foo<'life3>, e: Foo<'a>)"));
  EXPECT_EQ(render_all(collector.elided), "'life0 'life1 'life2 'life3");
  EXPECT_EQ(render_all(collector.explicit_lifetimes), "'a 'a");

  // `'lifeN` stands at the `&` it follows, or where the `'_` stood.
  std::vector<Span> ampersands = punct_spans(parsed->input, '&');
  std::vector<Span> placeholders = placeholder_spans(parsed->input);
  ASSERT_EQ(collector.elided.size(), 4u);
  expect_lifetime_at(collector.elided[0], ampersands.at(0), "&self");
  expect_lifetime_at(collector.elided[1], ampersands.at(1), "&str");
  expect_lifetime_at(collector.elided[2], placeholders.at(0), "&'_ [u8]");
  expect_lifetime_at(collector.elided[3], placeholders.at(1), "Foo<'_>");
}

struct CollectCase {
  std::string_view input;
  std::string_view expected;
  size_t elided;
  std::string_view explicit_lifetimes;
};

// Walks `node` with a fresh collector: the tree as rewritten, how many
// lifetimes were named and which explicit ones were seen.
void expect_collects(Node& node, const CollectCase& c) {
  CollectLifetimes collector;
  collector.visit(node);
  EXPECT_EQ(render(node), render(c.expected)) << c.input;
  EXPECT_EQ(collector.elided.size(), c.elided) << c.input;
  EXPECT_EQ(render_all(collector.explicit_lifetimes), c.explicit_lifetimes) << c.input;
}

TEST(CollectLifetimes, TypesWalkedWithAFreshCollector) {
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
    if (parsed) expect_collects(parsed->node, c);
  }
}

TEST(CollectLifetimes, NestedReferencesNameOuterFirstAtTheirOwnAmpersand) {
  auto parsed = parse_type_snippet("&&T");
  ASSERT_TRUE(parsed);
  CollectLifetimes collector;
  collector.visit(parsed->node);
  std::vector<Span> ampersands = punct_spans(parsed->input, '&');
  ASSERT_EQ(collector.elided.size(), 2u);
  expect_lifetime_at(collector.elided[0], ampersands.at(0), "outer");
  expect_lifetime_at(collector.elided[1], ampersands.at(1), "inner");
  // The tree holds the same lifetimes as the list.
  EXPECT_EQ(render(parsed->node), render("&'life0 &'life1 T"));
}

TEST(CollectLifetimes, ReceiverForms) {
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
    std::string source = "fn f(" + std::string(c.input) + ")";
    auto parsed = parse_snippet(source, [](ParseStream& s) { return parse_signature(s); });
    if (!parsed) continue;
    std::vector<Node*> params = fn_params(parsed->node);
    ASSERT_EQ(params.size(), 1u) << c.input;
    ASSERT_TRUE(params[0]->is(NodeKind::Receiver)) << c.input;
    expect_collects(*params[0], c);
  }
}

TEST(CollectLifetimes, NextLifetimeCountsFromZeroPerCollector) {
  CollectLifetimes first;
  EXPECT_EQ(render(first.next_lifetime(Span::input(3))), "'life0");
  Node second = first.next_lifetime(Span::input(4));
  EXPECT_EQ(render(second), "'life1");
  expect_lifetime_at(second, Span::input(4), "next_lifetime");
  EXPECT_EQ(render_all(first.elided), "'life0 'life1");
  EXPECT_EQ(render(CollectLifetimes().next_lifetime(Span())), "'life0");
}

TEST(AddLifetimeToImplTrait, BoundsEveryImplTraitAndParenthesisesDirectOperands) {
  struct Case {
    std::string_view input;
    std::string_view expected;
    // The token whose span the added parentheses carry: the n-th `ch` of the
    // input; `ch == 0` for no parentheses added.
    char paren_at = 0;
    size_t occurrence = 0;
  };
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
    AddLifetimeToImplTrait().visit(parsed->node);
    TokenStream out = print(parsed->node);
    EXPECT_EQ(render(out), render(c.expected)) << c.input;

    // `'pinfut +` at the span of its `impl`, outer impl first.
    std::vector<const TokenTree*> all = flat(out);
    std::vector<Span> impls = ident_spans(parsed->input, "impl");
    size_t made = 0;
    for (size_t i = 1; i + 1 < all.size(); ++i) {
      if (!all[i]->is_ident("pinfut")) continue;
      ASSERT_LT(made, impls.size()) << c.input;
      EXPECT_EQ(all[i - 1]->span, impls[made]) << c.input;
      EXPECT_EQ(all[i]->span, impls[made]) << c.input;
      EXPECT_TRUE(all[i + 1]->is_punct('+')) << c.input;
      EXPECT_EQ(all[i + 1]->span, impls[made]) << c.input;
      ++made;
    }

    // Added parentheses: a group whose span is no input group's.
    std::vector<Span> input_groups;
    for (const TokenTree* t : flat(parsed->input)) {
      if (t->is_group()) input_groups.push_back(t->span);
    }
    std::vector<Span> added;
    for (const TokenTree* t : all) {
      if (t->is_group() && std::find(input_groups.begin(), input_groups.end(), t->span) == input_groups.end()) {
        added.push_back(t->span);
      }
    }
    std::vector<Span> expected_added;
    if (c.paren_at != 0) expected_added.push_back(punct_spans(parsed->input, c.paren_at).at(c.occurrence));
    EXPECT_EQ(added, expected_added) << c.input;
  }
}

TEST(ParenthesizeImplTrait, LeavesOtherTypesAlone) {
  auto parsed = parse_type_snippet("dyn A");
  ASSERT_TRUE(parsed);
  parenthesize_impl_trait(parsed->node, Span::input(9));
  EXPECT_EQ(render(parsed->node), render("dyn A"));
}

}  // namespace
}  // namespace pinfut::lifetime_test
