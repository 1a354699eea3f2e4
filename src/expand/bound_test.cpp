/*
 * Tests the bound helpers from both sides, recognising a bound in source and printing one. The
 * first test parses whole trait items and asks for `Send` and `Sync` on each, so a match for the
 * wrong bound shows up as well. The second compares the generated path with the same path lexed
 * from text, then checks the spans on their own.
 */
#include "expand/bound.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "expand/analysis_test_support.h"
#include "lexer/lexer.h"
#include "syntax/ast.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::bound_test {
namespace {

// One trait item and the answers expected from `has_bound` for each bound.
struct SupertraitCase {
  std::string_view input;
  bool send;
  bool sync;
};

TEST(HasBound, RecognisesBareAndMarkerPathsOnly) {
  // The rows that match come first, then near misses that differ in one respect, such as a leading
  // `::`, empty arguments or a raw identifier. `<X>` and `<Y>` are ignored in the three-segment
  // form, while `Send<>` alone is refused. The last two rows have no bounds at all.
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
    // `parse_snippet` takes a plain function pointer, which a lambda without captures converts to.
    auto parsed = analysis_test::parse_snippet(c.input, [](ParseStream& s) { return parse_item_trait(s); });
    // The failure is already reported by `parse_snippet`; going on lets the remaining rows run.
    if (!parsed) continue;
    NodeId supertraits = ast::ItemTrait(parsed->tree, parsed->node).supertraits().id();
    EXPECT_EQ(has_bound(parsed->tree, supertraits, InferredBound::Send), c.send) << c.input;
    EXPECT_EQ(has_bound(parsed->tree, supertraits, InferredBound::Sync), c.sync) << c.input;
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
    TokenBuffer tokens;
    Tree tree(tokens);
    EXPECT_EQ(as_str(c.bound), c.name);
    EXPECT_TRUE(ident_is(tokens[tokens.add_ident(c.name, Span())], c.bound)) << c.name;
    // The third argument makes the identifier raw, as in `r#Send`, which must not match though its
    // name is the same.
    EXPECT_FALSE(ident_is(tokens[tokens.add_ident(c.name, Span(), true)], c.bound)) << c.name;
    std::vector<Element> path;
    append_path(tree, c.bound, path);
    // `append_path` gives loose elements; they are put under a Path node because `print` works on
    // a node.
    TokenRange out = print(tree, tree.add(NodeKind::Path, path));
    // Same tokens and spacing as the path written in source: each `::` is
    // a joint `:` then an alone one.
    LexedSource lexed = lex(c.path);
    EXPECT_TRUE(same_tokens(tokens, out, lexed.tokens, lexed.range)) << c.path << " vs " << to_string(tokens, out);
    // Checked apart from the comparison above, since the lexed tokens are not at the call site.
    for (uint32_t i = out.begin; i < out.end; ++i) EXPECT_EQ(tokens.at(i).span, Span::call_site()) << c.path;
  }
  TokenBuffer tokens;
  // The loop only pairs a name with its own bound, so this checks that `Send` is not taken for
  // `Sync`.
  EXPECT_FALSE(ident_is(tokens[tokens.add_ident("Send", Span())], InferredBound::Sync));
}

}  // namespace
}  // namespace pinfut::bound_test
