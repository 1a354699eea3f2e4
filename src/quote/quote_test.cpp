#include "quote/quote.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call_site_text_rules.h"
#include "bridge/codec.h"
#include "lexer/lexer.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

struct Binding {
  std::string_view name;
  // Tokens of the buffer the template is filled from.
  std::vector<TokenId> tokens;
};

// What a template means: its text lexed by the lexer, every token at `span`,
// `#name` replaced by the bound tokens (copied from `bound`) and `##` by `#`.
// Appends to `out`.
void reference_fill(const TokenBuffer& tmpl, TokenRange range, Span span, const TokenBuffer& bound,
                    const std::vector<Binding>& args, TokenBuffer& out) {
  std::vector<TokenId> level;
  for (TokenId id : TokenLevel(tmpl, range)) level.push_back(id);
  for (size_t i = 0; i < level.size(); ++i) {
    const Token& t = tmpl[level[i]];
    if (t.is_punct('#') && i + 1 < level.size()) {
      const Token& next = tmpl[level[i + 1]];
      if (next.is_punct('#')) {
        out.add_punct('#', next.spacing, span);
        ++i;
        continue;
      }
      const Binding* binding = nullptr;
      for (const Binding& b : args) {
        if (next.is_ident() && !next.raw && tmpl.text(next) == b.name) binding = &b;
      }
      if (binding != nullptr) {
        for (TokenId id : binding->tokens) out.add_copy(bound, id);
        ++i;
        continue;
      }
    }
    switch (t.kind) {
      case TokenKind::Group: {
        TokenId group = out.open_group(t.delimiter, span);
        reference_fill(tmpl, tmpl.content(level[i]), span, bound, args, out);
        out.close_group(group);
        break;
      }
      case TokenKind::Ident:
        out.add_ident(tmpl.text(t), span, t.raw);
        break;
      case TokenKind::Punct:
        out.add_punct(t.punct, t.spacing, span);
        break;
      case TokenKind::Literal:
        out.add_literal(tmpl.text(t), span);
        break;
    }
  }
}

// Spans, origins and spacing as well as the tokens themselves.
void expect_same(const TokenBuffer& a, TokenRange actual, const TokenBuffer& e, TokenRange expected,
                 std::string_view tmpl) {
  ASSERT_TRUE(same_tokens(a, actual, e, expected))
      << tmpl << "\n got: " << to_string(a, actual) << "\n expected: " << to_string(e, expected);
  for (uint32_t k = 0; k < actual.size(); ++k) {
    EXPECT_EQ(a.at(actual.begin + k).span, e.at(expected.begin + k).span) << tmpl << " at token " << k;
    EXPECT_EQ(a.at(actual.begin + k).origin, e.at(expected.begin + k).origin) << tmpl << " at token " << k;
  }
}

// The engine's templates, and the corners of the template language.
constexpr Template kTemplates[] = {
    "let #mut #name = #self;"_template,
    "let #mut #ident = #ident;"_template,
    "let #arg = #arg;"_template,
    "let #pat = { let #arg = #arg; #arg };"_template,
    "#bindings let _: () = #block;"_template,
    "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<#ret> { "
    "##[allow(unreachable_code)] return __ret; } "
    "#bindings let __ret: #ret = #block; ##[allow(unreachable_code)] __ret"_template,
    "Box::pin(async move { #inner })"_template,
    "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + 'pinfut>>"_template,
    "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + ::core::marker::Send + 'pinfut>>"_template,
    "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]"_template,
    "#[must_use]"_template,
    "a+=b; c + = d; x->y ..= z; &&'a T"_template,
    "#unbound #[x] ##!##"_template,
    "f ( [ { } ] )\n\t(),"_template,
    "-> a b c d; - #ret -> e f g h"_template,
    "##![a] ##!b c d e; x y z ##"_template,
    "a b c d &&#ret a/=b c d e f 'x a b c"_template,
    "{ a b #ret } ( a b ) [ #ret ]"_template,
};
constexpr std::string_view kNames[] = {"mut", "name",     "self",  "ident", "arg",
                                       "pat", "bindings", "block", "ret",   "inner"};

// Fills every template as the engine would, each name bound to an input
// identifier and an empty group.
struct Filled {
  Filled(const Template& tmpl, Span span) {
    std::vector<std::array<Element, 2>> elements;
    for (std::string_view name : kNames) {
      TokenId ident = tokens.add_ident(std::string(name) + "_value", kOwn, false, 3);
      TokenId group = tokens.open_group(Delimiter::Parenthesis, kOwn);
      tokens.close_group(group);
      bindings.push_back({name, {ident, group}});
      elements.push_back({ident, group});
    }
    auto arg = [&](size_t i) { return QuoteArg{kNames[i], elements[i]}; };
    NodeId made = quote(tree, NodeKind::TokenGroup, tmpl, span,
                        {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9)});
    printed = print(tree, made, &runs);
  }

  static constexpr Span kOwn = Span::input(3);
  TokenBuffer tokens;
  Tree tree{tokens};
  std::vector<Binding> bindings;
  TokenRange printed;
  std::vector<PrintedRun> runs;
};

// A fixed run's text keeps the rules of call-site text: it lexes, in the
// strictest edition, back to exactly the run's tokens (the lexer's spacing
// included), without comments or anything else, it starts as no other
// source does, and it is spaced as its tokens are written.
void expect_text_keeps_the_rules(const TokenBuffer& tokens, const PrintedRun& run, std::string_view tmpl) {
  std::string_view text = run.text;
  ASSERT_FALSE(text.empty()) << tmpl;
  size_t second = text.find_first_not_of(' ', 1);
  EXPECT_FALSE(bridge::refused_text_start(text[0], second == std::string_view::npos ? '\0' : text[second]))
      << tmpl << ": " << text;
  LexedSource lexed = lex(text, 0, Edition::Rust2024);
  ASSERT_FALSE(lexed.error) << tmpl << ": " << text;
  EXPECT_TRUE(same_tokens(lexed.tokens, lexed.range, tokens, run.range)) << tmpl << ": " << text;
  EXPECT_EQ(to_string(tokens, run.range), text) << tmpl;
  for (uint32_t i = run.range.begin; i < run.range.end; ++i) {
    const Token& t = tokens.at(i);
    EXPECT_TRUE(t.is_punct() || (t.is_ident() && bridge::is_text_word(tokens.text(t))) ||
                (t.is_group() && t.delimiter != Delimiter::None))
        << tmpl << ": " << text;
    EXPECT_EQ(t.span, Span::call_site()) << tmpl;
    EXPECT_EQ(t.origin, kNoOrigin) << tmpl;
  }
}

// At the call site the fixed parts are runs with a text; elsewhere every
// token keeps the builder's span. Either way the tokens are the lexer's,
// spacing included, and a text is held to its rules.
TEST(Quote, ReadsTemplatesAsTheLexerDoes) {
  for (Span span : {Span::input(7), Span::call_site()}) {
    for (const Template& t : kTemplates) {
      std::string_view tmpl = t.source();
      Filled filled(t, span);
      TokenRange actual = filled.printed;
      if (span != Span::call_site()) {
        EXPECT_TRUE(filled.runs.empty()) << tmpl;
      }
      for (const PrintedRun& run : filled.runs) {
        expect_text_keeps_the_rules(filled.tokens, run, tmpl);
      }

      LexedSource lexed = lex(tmpl);
      ASSERT_FALSE(lexed.error) << tmpl;
      TokenBuffer expected;
      auto begin = static_cast<uint32_t>(expected.size());
      reference_fill(lexed.tokens, lexed.range, span, filled.tokens, filled.bindings, expected);
      expect_same(filled.tokens, actual, expected, {begin, static_cast<uint32_t>(expected.size())}, tmpl);
    }
  }
}

// The printed tokens with each fixed run shown as `<text>`.
std::string shown(const TokenBuffer& tokens, TokenRange range, const std::vector<PrintedRun>& runs) {
  std::string out;
  for (uint32_t i = range.begin; i < range.end;) {
    if (!out.empty()) out += ' ';
    const Token& t = tokens.at(i);
    const PrintedRun* run = nullptr;
    for (const PrintedRun& r : runs) {
      if (r.range.begin == i) run = &r;
    }
    if (run != nullptr) {
      out += '<';
      out += run->text;
      out += '>';
      i = run->range.end;
      continue;
    }
    if (t.is_group()) {
      std::string group = to_string(tokens, TokenId{i});
      out += group.front() + shown(tokens, tokens.content(TokenId{i}), runs) + group.back();
    } else {
      out += to_string(tokens, TokenId{i});
    }
    i = t.end;
  }
  return out;
}

// Where the runs go: what the bridge would send token by token stays out of
// them.
TEST(Quote, KeepsTheFixedPartsAtTheCallSiteAsRuns) {
  struct Case {
    Template tmpl;
    std::string_view expected;
  };
  const Case cases[] = {
      {"#[allow(a, clippy::b)]"_template, "<# [allow (a , clippy :: b)]>"},
      // A group holding a hole stays a group; its other tokens are text
      // where they are worth it.
      {"{ a b #ret } ( a b ) [ #ret ]"_template, "{a b ret_value ()} <(a b)> [ret_value ()]"},
      {"f(#ret, a b c d)"_template, "f (ret_value () <, a b c d>)"},
      // Trailing joint characters stay tokens, as do short runs.
      {"::core::option::Option::None::<#ret>"_template, "<:: core :: option :: Option :: None> : : < ret_value () >"},
      {"let #ret = a;"_template, "let ret_value () = a ;"},
      // Neither `-` nor `#!` starts a text; a joint `/` is no text.
      {"- a b c d"_template, "- <a b c d>"},
      {"##![a] b"_template, "# <! [a] b>"},
      {"a b c d/=e f g h"_template, "<a b c d> / <= e f g h>"},
      // An unbound hole is its tokens, ending a text as a hole does.
      {"a b c d #unbound a b c d"_template, "<a b c d> # unbound <a b c d>"},
  };
  for (const Case& c : cases) {
    Filled filled(c.tmpl, Span::call_site());
    EXPECT_EQ(shown(filled.tokens, filled.printed, filled.runs), c.expected) << c.tmpl.source();
  }
}

// What a run stands next to: the bridge writes a run's text and the
// call-site tokens around it into one record, taking the run whole, so it
// must send the records it would for the run's tokens alone (a lifetime's
// `'`, a joint character or `#` before `!` next to it).
TEST(Quote, TheBridgeSendsARunsTextAsItWouldSendItsTokens) {
  struct Leaf {
    char punct;
    Spacing spacing;
    std::string_view ident;
  };
  const std::vector<Leaf> neighbours[] = {
      {},
      {{0, Spacing::Alone, "x"}},
      {{'\'', Spacing::Joint, {}}},
      {{'-', Spacing::Alone, {}}},
      {{'#', Spacing::Alone, {}}},
      {{'&', Spacing::Joint, {}}},
      {{'/', Spacing::Joint, {}}},
      {{'!', Spacing::Alone, {}}},
      {{';', Spacing::Alone, {}}, {0, Spacing::Alone, "y"}},
  };
  for (const Template& tmpl : kTemplates) {
    for (const std::vector<Leaf>& neighbour : neighbours) {
      TokenBuffer tokens;
      Tree tree(tokens);
      std::vector<Element> bound;
      for (const Leaf& leaf : neighbour) {
        bound.push_back(leaf.punct == 0 ? tree.add_ident(leaf.ident, Span::call_site())
                                        : tree.add_punct(leaf.punct, Span::call_site(), leaf.spacing));
      }
      std::vector<QuoteArg> args;
      for (std::string_view name : kNames) args.push_back({name, bound});
      auto arg = [&](size_t i) { return args[i]; };
      bridge::EncoderHints hints;
      TokenRange printed = print(tree,
                                 quote(tree, NodeKind::TokenGroup, tmpl, Span::call_site(),
                                       {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9)}),
                                 &hints.fixed_runs);

      std::vector<uint8_t> as_text;
      std::vector<uint8_t> as_tokens;
      Error encode_error;
      ASSERT_TRUE(bridge::encode_output(tokens, printed, 0, hints, as_text, encode_error)) << encode_error.message;
      ASSERT_TRUE(bridge::encode_output(tokens, printed, 0, {}, as_tokens, encode_error)) << encode_error.message;
      EXPECT_EQ(as_text, as_tokens) << tmpl.source() << " next to " << to_string(tokens, printed);
    }
  }
}

// Holes keep what is bound to them, nodes included, so that a pass can
// share a node between places; a template group is a TokenGroup node.
TEST(Quote, HolesKeepTheirNodesAndGroupsBecomeTokenGroups) {
  TokenBuffer tokens;
  Tree tree(tokens);
  Element name[] = {tokens.add_ident("x", Span::input(1), false, 1)};
  NodeId path = tree.add(NodeKind::Path, name);
  Element bound[] = {path};
  std::vector<Element> out;
  quote_into(tree, out, "f(#a, #a)"_template, Span::call_site(), {{"a", bound}});
  ASSERT_EQ(out.size(), 2u);
  ASSERT_TRUE(tree.is(out[1], NodeKind::TokenGroup));
  NodeId group = out[1].node();
  EXPECT_TRUE(tree.delimited(group));
  EXPECT_EQ(tree.token(tree.group(group)).delimiter, Delimiter::Parenthesis);
  ASSERT_EQ(tree.child_count(group), 3u);
  EXPECT_EQ(tree.child(group, 0), Element(path));
  EXPECT_EQ(tree.child(group, 2), Element(path));
  EXPECT_EQ(to_string(tokens, print(tree, tree.add(NodeKind::TokenGroup, out))), "f (x , x)");
}

TEST(Quote, AppendsAfterWhatIsThere) {
  TokenBuffer tokens;
  Tree tree(tokens);
  std::vector<Element> out{tree.add_ident("first", Span::call_site())};
  quote_into(tree, out, "second"_template, Span::call_site());
  EXPECT_EQ(to_string(tokens, print(tree, tree.add(NodeKind::TokenGroup, out))), "first second");
}

}  // namespace
}  // namespace pinfut
