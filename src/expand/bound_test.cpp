#include "bound.h"

#include <gtest/gtest.h>

#include <string_view>

#include "analysis_test_support.h"
#include "lexer/lexer.h"
#include "syntax/parser.h"

namespace pinfut::bound_test {
namespace {

struct SupertraitCase {
  std::string_view input;
  bool send;
  bool sync;
};

TEST(HasBound, RecognisesBareAndMarkerPathsOnly) {
  const SupertraitCase cases[] = {
      {.input = "trait T: Send {}", .send = true, .sync = false},
      {.input = "trait T: Sync + Send {}", .send = true, .sync = true},
      {.input = "trait T: 'static + Send {}", .send = true, .sync = false},
      {.input = "trait T: ::core::marker::Send {}", .send = true, .sync = false},
      {.input = "trait T: core::marker::Send {}", .send = true, .sync = false},
      {.input = "trait T: std::marker::Sync {}", .send = false, .sync = true},
      {.input = "trait T: std::marker::<X>::Sync<Y> {}", .send = false, .sync = true},
      {.input = "trait T: (Send) + ?Sized {}", .send = true, .sync = false},
      {.input = "trait T: for<'a> Send {}", .send = true, .sync = false},
      {.input = "trait T: ?Send {}", .send = true, .sync = false},
      {.input = "trait T: Clone + Send + {}", .send = true, .sync = false},
      {.input = "trait T: marker::Send {}", .send = false, .sync = false},
      {.input = "trait T: ::Send {}", .send = false, .sync = false},
      {.input = "trait T: Send<> {}", .send = false, .sync = false},
      {.input = "trait T: r#Send {}", .send = false, .sync = false},
      {.input = "trait T: alloc::marker::Send {}", .send = false, .sync = false},
      {.input = "trait T: core::marker::Send::X {}", .send = false, .sync = false},
      {.input = "trait T: Clone {}", .send = false, .sync = false},
      {.input = "trait T: {}", .send = false, .sync = false},
      {.input = "trait T {}", .send = false, .sync = false},
  };
  for (const SupertraitCase& c : cases) {
    auto parsed = analysis_test::parse_snippet(c.input, [](ParseStream& s) { return parse_item_trait(s); });
    if (!parsed) continue;
    const Node* supertraits = parsed->node.child(NodeKind::Bounds);
    EXPECT_EQ(has_bound(supertraits, InferredBound::Send), c.send) << c.input;
    EXPECT_EQ(has_bound(supertraits, InferredBound::Sync), c.sync) << c.input;
  }
}

TEST(InferredBound, PrintsTheMarkerPathAtTheCallSite) {
  struct Case {
    InferredBound bound;
    std::string_view name;
    std::string_view path;
  };
  const Case cases[] = {
      {.bound = InferredBound::Send, .name = "Send", .path = "::core::marker::Send"},
      {.bound = InferredBound::Sync, .name = "Sync", .path = "::core::marker::Sync"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(as_str(c.bound), c.name);
    EXPECT_TRUE(ident_is(TokenTree::ident(c.name, Span()), c.bound)) << c.name;
    EXPECT_FALSE(ident_is(TokenTree::ident(c.name, Span(), true), c.bound)) << c.name;
    TokenStream out;
    to_tokens(c.bound, out);
    // Same tokens and spacing as the path written in source: each `::` is
    // a joint `:` then an alone one.
    EXPECT_TRUE(same_tokens(out, lex(c.path).tokens)) << c.path << " vs " << to_string(out);
    for (const TokenTree& t : out) EXPECT_EQ(t.span, Span::call_site()) << c.path;
  }
  EXPECT_FALSE(ident_is(TokenTree::ident("Send", Span()), InferredBound::Sync));
}

}  // namespace
}  // namespace pinfut::bound_test
