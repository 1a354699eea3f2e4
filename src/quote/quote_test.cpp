#include "quote/quote.h"

#include <gtest/gtest.h>

#include "lexer/lexer.h"

namespace pinfut {
namespace {

// What a template means: its text lexed by the lexer, every token at `span`,
// `#name` replaced by the bound tokens and `##` by `#`.
void reference_fill(const TokenStream& tmpl, Span span, const std::vector<std::pair<std::string, TokenStream>>& args,
                    TokenStream& out) {
  for (size_t i = 0; i < tmpl.size(); ++i) {
    const TokenTree& t = tmpl[i];
    if (t.is_punct('#') && i + 1 < tmpl.size()) {
      const TokenTree& next = tmpl[i + 1];
      if (next.is_punct('#')) {
        TokenTree hash = next;
        hash.span = span;
        out.push_back(hash);
        ++i;
        continue;
      }
      const TokenStream* bound = nullptr;
      for (const auto& [name, tokens] : args) {
        if (next.is_ident() && !next.raw && next.text == name) bound = &tokens;
      }
      if (bound != nullptr) {
        out.insert(out.end(), bound->begin(), bound->end());
        ++i;
        continue;
      }
    }
    if (t.is_group()) {
      TokenStream inner;
      reference_fill(t.stream, span, args, inner);
      out.push_back(TokenTree::group(t.delimiter, std::move(inner), span));
      continue;
    }
    TokenTree copy = t;
    copy.span = span;
    out.push_back(copy);
  }
}

// Spans and spacing as well as the tokens themselves.
void expect_same(const TokenStream& actual, const TokenStream& expected, std::string_view tmpl) {
  ASSERT_EQ(actual.size(), expected.size()) << tmpl << "\n got: " << to_string(actual);
  for (size_t i = 0; i < actual.size(); ++i) {
    const TokenTree& a = actual[i];
    const TokenTree& e = expected[i];
    ASSERT_TRUE(a.same_tokens(e)) << tmpl << " at token " << i << ": " << to_string(a) << " vs " << to_string(e);
    EXPECT_EQ(a.span, e.span) << tmpl << " at token " << i;
    EXPECT_EQ(a.origin, e.origin) << tmpl << " at token " << i;
    if (a.is_group()) expect_same(a.stream, e.stream, tmpl);
  }
}

TEST(Quote, ReadsTemplatesAsTheLexerDoes) {
  // The engine's templates, and the corners of the template language.
  static constexpr std::string_view kTemplates[] = {
      "let #mut #name = #self;",
      "let #mut #ident = #ident;",
      "let #arg = #arg;",
      "let #pat = { let #arg = #arg; #arg };",
      "#bindings let _: () = #block;",
      "if let ::core::option::Option::Some(__ret) = ::core::option::Option::None::<#ret> { "
      "##[allow(unreachable_code)] return __ret; } "
      "#bindings let __ret: #ret = #block; ##[allow(unreachable_code)] __ret",
      "Box::pin(async move { #inner })",
      "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + 'pinfut>>",
      "::core::pin::Pin<Box<dyn ::core::future::Future<Output = #ret> + ::core::marker::Send + 'pinfut>>",
      "#[allow(elided_named_lifetimes, clippy::type_complexity, clippy::type_repetition_in_bounds)]",
      "a+=b; c + = d; x->y ..= z; &&'a T",
      "#unbound #[x] ##!##",
      "f ( [ { } ] )\n\t(),",
  };
  const Span span = Span::input(7);
  const Span own = Span::input(3);
  for (std::string_view tmpl : kTemplates) {
    auto bound = [&] {
      std::vector<std::pair<std::string, TokenStream>> args;
      for (const char* name : {"mut", "name", "self", "ident", "arg", "pat", "bindings", "block", "ret", "inner"}) {
        TokenStream tokens;
        tokens.push_back(TokenTree::ident(std::string(name) + "_value", own));
        tokens.back().origin = 3;
        tokens.push_back(TokenTree::group(Delimiter::Parenthesis, {}, own));
        args.emplace_back(name, std::move(tokens));
      }
      return args;
    }();
    LexedSource lexed = lex(tmpl);
    ASSERT_FALSE(lexed.error) << tmpl;
    TokenStream expected;
    reference_fill(lexed.tokens, span, bound, expected);
    TokenStream actual = quote(tmpl, span,
                               {{"mut", bound[0].second},
                                {"name", bound[1].second},
                                {"self", bound[2].second},
                                {"ident", bound[3].second},
                                {"arg", bound[4].second},
                                {"pat", bound[5].second},
                                {"bindings", bound[6].second},
                                {"block", bound[7].second},
                                {"ret", bound[8].second},
                                {"inner", bound[9].second}});
    expect_same(actual, expected, tmpl);
  }
}

TEST(Quote, AppendsAfterWhatIsThere) {
  TokenStream out;
  out.push_back(TokenTree::ident("first", Span::call_site()));
  quote_into(out, "second", Span::call_site());
  EXPECT_EQ(to_string(out), "first second");
}

}  // namespace
}  // namespace pinfut
