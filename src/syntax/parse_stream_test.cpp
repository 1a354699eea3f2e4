#include "syntax/parse_stream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "syntax/dump.h"
#include "syntax/visit.h"

namespace pinfut {
namespace {

// Identifiers at spans input(0), input(1), ...
void add_idents(TokenBuffer& tokens, std::initializer_list<const char*> names) {
  // The span number is the name's position in the list, so an error at `Span::input(1)` means the
  // second name.
  uint32_t i = 0;
  for (const char* n : names) tokens.add_ident(n, Span::input(i++));
}

TokenRange whole(const TokenBuffer& tokens) { return {0, static_cast<uint32_t>(tokens.size())}; }

TEST(Lookahead, ListsWhatWasAskedInOrder) {
  TokenBuffer tokens;
  add_idents(tokens, {"fn", "f"});
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  Lookahead lookahead(input);
  EXPECT_FALSE(lookahead.peek_keyword(Keyword::Unsafe));
  EXPECT_FALSE(lookahead.peek_keyword(Keyword::Pub));
  EXPECT_FALSE(lookahead.peek_punct('#'));
  // Peeking consumed nothing, so the error lands on `fn`, the first token.
  EXPECT_FALSE(lookahead.error(input));
  EXPECT_EQ(input.last_error().message, "expected one of: `unsafe`, `pub`, `#`");
  EXPECT_EQ(input.last_error().start, Span::input(0));
}

TEST(Lookahead, AtEndOfInputPointsAtEndSpan) {
  TokenBuffer tokens;
  Tree tree(tokens);
  // The range is {0, 0}, so the stream is empty from the start: both peeks fail and are recorded,
  // and the error falls back to the end span.
  ParseStream input(tree, whole(tokens), Span::call_site());
  Lookahead lookahead(input);
  EXPECT_FALSE(lookahead.peek_keyword(Keyword::Trait));
  EXPECT_FALSE(lookahead.peek_keyword(Keyword::Impl));
  EXPECT_FALSE(lookahead.error(input));
  EXPECT_EQ(input.last_error().message, "unexpected end of input, expected one of: `trait`, `impl`");
  EXPECT_EQ(input.last_error().start, Span::call_site());
}

TEST(ParseStream, RewindLeavesNothingOfTheFork) {
  TokenBuffer tokens;
  add_idents(tokens, {"unsafe", "trait"});
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  // The fork reads `unsafe` into a Path node, then is undone. Cursor, stack and tree must all be
  // back at their start, hence the three checks after `rewind`.
  ParseStream::Checkpoint before = input.checkpoint();
  ParseStream::Marker path = input.start();
  input.take();
  input.finish(path, NodeKind::Path);
  ParseStream::Checkpoint after = input.checkpoint();
  input.rewind(before);
  EXPECT_TRUE(input.peek_keyword(Keyword::Unsafe));
  EXPECT_TRUE(input.result().empty());
  EXPECT_EQ(tree.node_count(), 0u);
  // `after` still works as a cursor position although its node is gone: the cursor moves on to
  // `trait` and nothing is rebuilt.
  input.advance_to(after);
  EXPECT_TRUE(input.peek_keyword(Keyword::Trait));
}

TEST(ParseStream, OperatorsNeedJointSpacing) {
  TokenBuffer tokens;
  // The operator fills positions 0 and 1, so the two loose colons are at 2 and 3.
  tokens.add_op("::", Span());
  tokens.add_punct(':', Spacing::Alone, Span());
  tokens.add_punct(':', Spacing::Alone, Span());
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  EXPECT_TRUE(input.peek_op(Operator::PathSep));
  EXPECT_FALSE(input.peek_op(Operator::PathSep, 2));
  // Shows that a colon does stand at position 2, so the operator peek before it failed on spacing
  // alone.
  EXPECT_TRUE(input.peek_punct(':', 2));
}

// A marker finished again wraps what it made; `finish_raw` flattens nodes
// into their tokens, a delimited node into its group token as it came.
TEST(ParseStream, BuildsBottomUp) {
  TokenBuffer tokens;
  add_idents(tokens, {"a", "b"});
  // The content is added between `open_group` and `close_group`, and the returned id is kept to
  // compare with the raw element at the end.
  TokenId group = tokens.open_group(Delimiter::Parenthesis, Span::input(3));
  tokens.add_ident("c", Span::input(2));
  tokens.close_group(group);
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  // The stack goes from [a] to [Path], then [Path, b], then [Path] again, as `outer` is finished
  // twice. The group adds a second element because its marker is at 1.
  ParseStream::Marker outer = input.start();
  input.take();
  input.finish(outer, NodeKind::Path);
  input.take();
  input.finish(outer, NodeKind::Path);
  ParseStream::Group content = input.enter_group();
  input.take();
  input.finish_group(content, NodeKind::TypeTuple);
  EXPECT_TRUE(input.is_empty());
  ASSERT_EQ(input.result().size(), 2u);
  EXPECT_EQ(dump(tree, input.result()[0]), "(Path (Path a) b)");
  EXPECT_EQ(dump(tree, input.result()[1]), "(TypeTuple ( c ))");
  // Both nodes fold into one: the nested paths give `a` and `b`, while the tuple gives its group
  // token with `c` still inside.
  input.finish_raw(outer, NodeKind::TypeVerbatim);
  EXPECT_EQ(dump(tree, input.last_built()), "(TypeVerbatim a b (c))");
  input.unwrap_last();
  ASSERT_EQ(input.result().size(), 3u);
  // The last of the three children is the group token itself, so `c` was not flattened out of it.
  EXPECT_EQ(input.last_built(), Element(group));
}

// Inside a group, the end of input is the group's end: errors there point
// at its span.
TEST(ParseStream, GroupsEndAtTheirCloseDelimiter) {
  TokenBuffer tokens;
  TokenId group = tokens.open_group(Delimiter::Bracket, Span::input(1));
  tokens.add_ident("x", Span::input(0));
  tokens.close_group(group);
  tokens.add_ident("after", Span::input(2));
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  ParseStream::Group content = input.enter_group();
  EXPECT_EQ(input.remaining(), 1u);
  input.take();
  // `after` follows the group in the buffer, but the cursor inside cannot see it, so this is an
  // end-of-input error at the bracket's span.
  EXPECT_FALSE(expect_punct(input, ';'));
  EXPECT_EQ(input.last_error().message, "unexpected end of input, expected `;`");
  EXPECT_EQ(input.last_error().start, Span::input(1));
  // Leaving without finishing makes no node; the cursor simply goes on at `after`.
  input.leave_group(content);
  EXPECT_TRUE(input.peek_ident());
  EXPECT_EQ(input.span(), Span::input(2));
}

TEST(ParseAll, RejectsLeftoverTokens) {
  TokenBuffer tokens;
  add_idents(tokens, {"a", "b"});
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  // `expect_ident` succeeds on `a` and stops, so the failure comes from the leftover `b` at span
  // 1.
  ASSERT_FALSE(parse_all(input, expect_ident));
  EXPECT_EQ(input.last_error().message, "unexpected token");
  EXPECT_EQ(input.last_error().start, Span::input(1));
}

// The test builds hold the grammar to its use of groups and markers; each
// breach aborts with its reason.
TEST(ParserChecks, BreachesOfTheGroupAndMarkerRulesAbort) {
  // `x ( ( y ) )`: a leaf, then a group holding a group.
  auto stream = [](TokenBuffer& tokens) {
    tokens.add_ident("x", Span::input(0));
    TokenId outer = tokens.open_group(Delimiter::Parenthesis, Span::input(1));
    TokenId inner = tokens.open_group(Delimiter::Parenthesis, Span::input(2));
    tokens.add_ident("y", Span::input(3));
    tokens.close_group(inner);
    tokens.close_group(outer);
  };
  struct Case {
    const char* breach;
    bool (*parse)(ParseStream&);
  };
  const Case cases[] = {
      {"a group entered was not left",
       [](ParseStream& input) {
         input.take();
         input.enter_group();
         input.take();
         return true;
       }},
      {"a group left out of order",
       [](ParseStream& input) {
         input.take();
         ParseStream::Group outer = input.enter_group();
         input.enter_group();
         input.leave_group(outer);
         return true;
       }},
      {"a marker finished across a group's boundary",
       [](ParseStream& input) {
         ParseStream::Marker before = input.start();
         input.take();
         input.enter_group();
         input.finish(before, NodeKind::Path);
         return true;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          TokenBuffer tokens;
          stream(tokens);
          Tree tree(tokens);
          ParseStream input(tree, whole(tokens));
          (void)parse_all(input, c.parse);
        },
        c.breach);
  }
}

TEST(NestingGuard, StopsAtTheLimit) {
  TokenBuffer tokens;
  add_idents(tokens, {"x"});
  Tree tree(tokens);
  ParseStream input(tree, whole(tokens));
  struct Recurse {
    // Returns bool because `PINFUT_NEST` returns the result of `error` from the function it stands
    // in.
    static bool go(ParseStream& s, uint32_t n) {
      PINFUT_NEST(s);
      if (n == 0) return true;
      return go(s, n - 1);
    }
  };
  // `go(s, n)` opens n + 1 levels, so this call reaches exactly 2048, which is still allowed.
  EXPECT_TRUE(Recurse::go(input, kMaxParseDepth - 1));
  // Would need 2054 levels; the guard refuses at 2049, when n is down to 5.
  ASSERT_FALSE(Recurse::go(input, kMaxParseDepth + 5));
  EXPECT_EQ(input.last_error().message, "nesting is too deep");
  // The guards count down on the failing return too, so the stream is back at depth zero.
  EXPECT_EQ(input.depth(), 0u);
}

// Writes down what the walk meets, in order, as one string of words.
class IdentCollector : public Visitor<IdentCollector> {
 public:
  explicit IdentCollector(Tree& tree) : Visitor(tree) {}

  Walk visit_ident(NodeId, size_t, TokenId token) {
    seen += tree().tokens().text(token);
    seen += ' ';
    return Walk::Children;
  }
  // Stops the descent into types.
  Walk visit_type(NodeId) {
    // Leaves a mark in the trace, so the test can see where the walk met the type as well as that
    // it went no deeper.
    seen += "<type> ";
    return Walk::Skip;
  }

  std::string seen;
};

TEST(Visitor, WalksChildrenInOrderAndStopsWhereHooksDoNotWalk) {
  TokenBuffer tokens;
  Tree tree(tokens);
  // The nodes are added straight to the tree without a stream, children first, because a parent is
  // made from the ids of its children.
  NodeId path = tree.add(NodeKind::Path, {tree.add_ident("a", Span())});
  NodeId type = tree.add(NodeKind::TypePath, {tree.add_ident("hidden", Span())});
  NodeId root = tree.add(NodeKind::FnArg, {path, type, tree.add_ident("b", Span())});
  IdentCollector v(tree);
  v.walk(root);
  // `hidden` is absent because `visit_type` skips its children, yet the walk goes on to the
  // sibling `b`.
  EXPECT_EQ(v.seen, "a <type> b ");
}

}  // namespace
}  // namespace pinfut
