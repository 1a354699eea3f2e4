#include "syntax/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "syntax/ast.h"
#include "syntax/dump.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

// A tree over the identifiers `t0` ... `t9`, with three small nodes whose
// lists lie one after the other in the arena: editing one must leave the
// others as they are.
class TreeEditing : public ::testing::Test {
 protected:
  TreeEditing() : tree(tokens) {
    for (int i = 0; i < 10; ++i) t.push_back(tokens.add_ident("t" + std::to_string(i), Span::input(i)));
    a = tree.add(NodeKind::Path, {t[0], t[1]});
    b = tree.add(NodeKind::Path, {t[2], t[3], t[4]});
    c = tree.add(NodeKind::TypeTuple, {a, t[5], b});
  }

  std::string show(NodeId node) const { return dump(tree, node); }
  void expect_untouched(const char* context) const {
    EXPECT_EQ(show(b), "(Path t2 t3 t4)") << context;
    EXPECT_EQ(show(c), "(TypeTuple " + show(a) + " t5 (Path t2 t3 t4))") << context;
  }
  // Adds nodes until the arena has been reallocated a few times.
  void grow_arena() {
    for (int i = 0; i < 5000; ++i) tree.add(NodeKind::Path, {t[i % 10], t[(i + 1) % 10]});
  }

  TokenBuffer tokens;
  Tree tree;
  std::vector<TokenId> t;
  NodeId a, b, c;
};

TEST_F(TreeEditing, InsertEraseReplaceTouchOnlyTheirNode) {
  tree.insert(a, 1, t[6]);
  EXPECT_EQ(show(a), "(Path t0 t6 t1)");
  expect_untouched("insert");
  tree.append(a, t[7]);
  tree.erase(a, 0);
  EXPECT_EQ(show(a), "(Path t6 t1 t7)");
  tree.erase(a, 1, 2);
  EXPECT_EQ(show(a), "(Path t6)");
  expect_untouched("erase");
  tree.replace(a, 0, t[8]);
  EXPECT_EQ(show(a), "(Path t8)");
  expect_untouched("replace");
  // Ids stay valid through the edits.
  EXPECT_EQ(tree.child(c, 0), Element(a));
  EXPECT_EQ(tree.index_of(c, b), 2u);
}

// The elements given may lie in the arena: another node's list, or the
// node's own.
TEST_F(TreeEditing, ListsTakenFromTheArenaItself) {
  tree.insert(a, 1, tree.children(b));
  EXPECT_EQ(show(a), "(Path t0 t2 t3 t4 t1)");
  tree.insert(a, 0, tree.children(a));
  EXPECT_EQ(show(a), "(Path t0 t2 t3 t4 t1 t0 t2 t3 t4 t1)");
  expect_untouched("insert from the arena");
  // Longer: moved to the end of the arena; shorter: in place.
  tree.set_children(b, tree.children(a));
  EXPECT_EQ(show(b), "(Path t0 t2 t3 t4 t1 t0 t2 t3 t4 t1)");
  tree.set_children(a, tree.children(a).subspan(4, 3));
  EXPECT_EQ(show(a), "(Path t1 t0 t2)");
  EXPECT_EQ(show(b), "(Path t0 t2 t3 t4 t1 t0 t2 t3 t4 t1)");
  EXPECT_EQ(show(c), "(TypeTuple (Path t1 t0 t2) t5 " + show(b) + ")");
}

TEST_F(TreeEditing, EditsSurviveTheArenaGrowing) {
  tree.insert(a, 2, t[9]);
  grow_arena();
  EXPECT_EQ(show(a), "(Path t0 t1 t9)");
  expect_untouched("after growth");
  for (int round = 0; round < 200; ++round) {
    tree.insert(a, tree.child_count(a), tree.children(b));
    grow_arena();
  }
  EXPECT_EQ(tree.child_count(a), 3u + 200u * 3u);
  EXPECT_EQ(tree.child(a, tree.child_count(a) - 1), Element(t[4]));
  expect_untouched("after many insertions");
  // A node added with the list of another, in an arena that must grow to
  // take it.
  std::vector<Element> many(tree.children(a).begin(), tree.children(a).end());
  NodeId copy = tree.add(NodeKind::Path, tree.children(a));
  EXPECT_TRUE(std::equal(many.begin(), many.end(), tree.children(copy).begin(), tree.children(copy).end()));
}

TEST_F(TreeEditing, DeepCopiesAreIndependentAndShareTokens) {
  TokenId group = tokens.open_group(Delimiter::Parenthesis, Span::input(20));
  tokens.close_group(group);
  Element content[] = {c};
  NodeId inner = tree.add_delimited(NodeKind::TypeParen, group, content);
  NodeId copy = tree.deep_copy(inner);
  grow_arena();
  EXPECT_EQ(show(copy), show(inner));
  EXPECT_EQ(tree.group(copy), group);
  // Nodes are new, tokens the same.
  NodeId copied_c = tree.child(copy, 0).node();
  EXPECT_NE(copied_c, c);
  EXPECT_NE(tree.child(copied_c, 0).node(), a);
  EXPECT_EQ(tree.child(copied_c, 1), Element(t[5]));

  tree.erase(tree.child(copied_c, 0).node(), 0);
  tree.replace(copied_c, 1, t[9]);
  tree.append(tree.child(copied_c, 2).node(), t[8]);
  EXPECT_EQ(show(copy), "(TypeParen ( (TypeTuple (Path t1) t9 (Path t2 t3 t4 t8)) ))");
  EXPECT_EQ(show(inner), "(TypeParen ( (TypeTuple (Path t0 t1) t5 (Path t2 t3 t4)) ))");
  expect_untouched("deep copy edited");
}

// The test builds hold a typed view to a node of its kind, or none.
TEST_F(TreeEditing, TypedViewsCheckTheirKind) {
  EXPECT_TRUE(ast::Path(tree, a));
  EXPECT_FALSE(ast::Path(tree, NodeId{}));
  EXPECT_DEATH((void)ast::TypeTuple(tree, a), "a view of another kind");
}

// A FixedTokens node's tokens live beside it: copies of the node keep them,
// truncating drops them with the node, and printing copies them in one
// piece, telling where they went.
TEST_F(TreeEditing, FixedTokensFollowTheirNode) {
  static const std::vector<Token> kRun = [] {
    std::vector<Token> run(2);
    run[0].kind = TokenKind::Ident;
    run[0].text_size = 1;
    run[0].end = 1;
    run[1].punct = ';';
    run[1].end = 2;
    return run;
  }();
  NodeId fixed = tree.add_fixed({kRun, "x ;", 2, false});
  NodeId holder = tree.add(NodeKind::TypeTuple, {fixed, t[5]});
  Tree::Mark mark = tree.mark();
  NodeId copy = tree.deep_copy(holder);
  EXPECT_EQ(tree.fixed_tokens(tree.child(copy, 0).node()).text, "x ;");
  tree.truncate(mark);
  EXPECT_EQ(tree.fixed_tokens(fixed).text, "x ;");

  std::vector<PrintedRun> runs;
  TokenRange printed = print(tree, holder, &runs);
  EXPECT_EQ(to_string(tokens, printed), "x ; t5");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].range.begin, printed.begin);
  EXPECT_EQ(runs[0].range.end, printed.begin + 2);
  EXPECT_EQ(runs[0].text, "x ;");
  EXPECT_EQ(tree.first_span(holder), Span::call_site());
  EXPECT_FALSE(tree.prints_nothing(fixed));
}

}  // namespace
}  // namespace pinfut
