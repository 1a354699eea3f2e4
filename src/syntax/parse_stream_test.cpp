#include "syntax/parse_stream.h"

#include <gtest/gtest.h>

#include "syntax/visit_mut.h"

namespace pinfut {
namespace {

TokenStream idents(std::initializer_list<const char*> names) {
  TokenStream out;
  uint32_t i = 0;
  for (const char* n : names) out.push_back(TokenTree::ident(n, Span::input(i++)));
  return out;
}

TEST(Lookahead, ListsWhatWasAskedInOrder) {
  TokenStream tokens = idents({"fn", "f"});
  ParseStream input(tokens);
  Lookahead lookahead(input);
  EXPECT_FALSE(lookahead.peek_ident("unsafe"));
  EXPECT_FALSE(lookahead.peek_ident("pub"));
  EXPECT_FALSE(lookahead.peek_punct('#'));
  Error e = lookahead.error();
  EXPECT_EQ(e.message, "expected one of: `unsafe`, `pub`, `#`");
  EXPECT_EQ(e.start, Span::input(0));
}

TEST(Lookahead, AtEndOfInputPointsAtEndSpan) {
  TokenStream tokens;
  ParseStream input(tokens, Span::call_site());
  Lookahead lookahead(input);
  EXPECT_FALSE(lookahead.peek_ident("trait"));
  EXPECT_FALSE(lookahead.peek_ident("impl"));
  Error e = lookahead.error();
  EXPECT_EQ(e.message, "unexpected end of input, expected one of: `trait`, `impl`");
  EXPECT_EQ(e.start, Span::call_site());
}

TEST(ParseStream, ForkLeavesOriginalUnmoved) {
  TokenStream tokens = idents({"unsafe", "trait"});
  ParseStream input(tokens);
  ParseStream fork = input.fork();
  fork.advance();
  EXPECT_TRUE(input.peek_ident("unsafe"));
  EXPECT_TRUE(fork.peek_ident("trait"));
  input.advance_to(fork);
  EXPECT_TRUE(input.peek_ident("trait"));
}

TEST(ParseStream, OperatorsNeedJointSpacing) {
  TokenStream tokens;
  append_punct(tokens, "::", Span());
  tokens.push_back(TokenTree::punct_char(':', Spacing::Alone, Span()));
  tokens.push_back(TokenTree::punct_char(':', Spacing::Alone, Span()));
  ParseStream input(tokens);
  EXPECT_TRUE(input.peek_op("::"));
  EXPECT_FALSE(input.peek_op("::", 2));
  EXPECT_TRUE(input.peek_op(":", 2));
}

TEST(ParseAll, RejectsLeftoverTokens) {
  TokenStream tokens = idents({"a", "b"});
  auto one = [](ParseStream& s) -> Result<Node> {
    Node n(NodeKind::Path);
    PINFUT_CHECK(expect_ident(s, n));
    return n;
  };
  auto result = parse_all(tokens, Span::call_site(), one);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "unexpected token");
  EXPECT_EQ(result.error().start, Span::input(1));
}

TEST(NestingGuard, StopsAtTheLimit) {
  TokenStream tokens = idents({"x"});
  ParseStream input(tokens);
  struct Recurse {
    static Result<Ok> go(ParseStream& s, uint32_t n) {
      PINFUT_NEST(s);
      if (n == 0) return Ok{};
      return go(s, n - 1);
    }
  };
  EXPECT_TRUE(Recurse::go(input, kMaxParseDepth - 1).ok());
  auto deep = Recurse::go(input, kMaxParseDepth + 5);
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().message, "nesting is too deep");
  EXPECT_EQ(input.depth(), 0u);
}

struct IdentCollector : VisitMut<IdentCollector> {
  std::string seen;
  void visit_ident(TokenTree& t) { seen += t.text + " "; }
  // Stops the descent into types.
  void visit_type(Node&) { seen += "<type> "; }
};

TEST(VisitMut, WalksChildrenInOrderAndStopsWhereHooksDoNotWalk) {
  Node path(NodeKind::Path);
  path.push(TokenTree::ident("a", Span()));
  Node type(NodeKind::TypePath);
  type.push(TokenTree::ident("hidden", Span()));
  Node root(NodeKind::FnArg);
  root.push(std::move(path));
  root.push(std::move(type));
  root.push(TokenTree::ident("b", Span()));
  IdentCollector v;
  v.visit(root);
  EXPECT_EQ(v.seen, "a <type> b ");
}

}  // namespace
}  // namespace pinfut
