#include "syntax/visit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/stack_test_support.h"
#include "syntax/dump.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

// `(a, &b, !)` as a type, built by hand.
struct SmallTree {
  // The root gets five children, numbered 0 to 4: `a`, a comma, the reference, a comma, `!`.
  // `DropNever` relies on these positions.
  SmallTree() : tree(tokens) {
    // Built from the inside out, since a parent is made from the ids of its children. The
    // identifier is child 0 of its segment, hence `a@PathSegment#0` below.
    auto path = [&](const char* name) {
      Element ident[] = {tokens.add_ident(name, Span())};
      Element segment[] = {tree.add(NodeKind::PathSegment, ident)};
      Element path_node[] = {tree.add(NodeKind::Path, segment)};
      return tree.add(NodeKind::TypePath, path_node);
    };
    NodeId a = path("a");
    NodeId reference = tree.add(NodeKind::TypeReference, {tokens.add_punct('&', Spacing::Alone, Span()), path("b")});
    NodeId never = tree.add(NodeKind::TypeNever, {tokens.add_punct('!', Spacing::Alone, Span())});
    Element items[] = {a, tokens.add_punct(',', Spacing::Alone, Span()), reference,
                       tokens.add_punct(',', Spacing::Alone, Span()), never};
    // The parentheses are a property of the node and not children, so the recorder notes none, yet
    // printing writes them.
    root = tree.add_group(NodeKind::TypeTuple, Delimiter::Parenthesis, Span(), items);
  }

  // Declared before `tree`, whose constructor takes it: members are initialized in declaration
  // order.
  TokenBuffer tokens;
  Tree tree;
  NodeId root;
};

// Writes down every hook that runs, in order.
class Recorder : public Visitor<Recorder> {
 public:
  explicit Recorder(Tree& tree) : Visitor(tree) {}

  std::string seen;
  Walk on_reference = Walk::Children;
  std::string_view stop_at_ident;

  // Forwarding to `visit_kind` is what lets the hooks of single kinds run and hands their `Walk`
  // back to the walk.
  Walk visit_type(NodeId node) {
    note("type:" + std::string(name_of(tree().kind(node))));
    return visit_kind(node);
  }
  Walk visit_type_reference(NodeId) {
    note("reference");
    return on_reference;
  }
  Walk visit_path_segment(NodeId) {
    note("segment");
    return Walk::Children;
  }
  // Identifiers are left to `visit_ident`, so that each token is noted once.
  Walk visit_token(NodeId parent, size_t index, TokenId token) {
    if (!tree().token(token).is_ident()) note(to_string(tree().tokens(), token));
    return Visitor::visit_token(parent, index, token);
  }
  // Notes the identifier before deciding, so the one that stops the walk is still the last entry.
  Walk visit_ident(NodeId parent, size_t index, TokenId ident) {
    std::string_view text = tree().tokens().text(ident);
    note(std::string(text) + "@" + std::string(name_of(tree().kind(parent))) + "#" + std::to_string(index));
    return text == stop_at_ident ? Walk::Stop : Walk::Children;
  }

 private:
  void note(const std::string& what) { seen += (seen.empty() ? "" : " ") + what; }
};

TEST(Visitor, HooksRunInSourceOrderAndSayWhatComesNext) {
  struct Case {
    const char* name;
    Walk on_reference;
    std::string_view stop_at_ident;
    const char* seen;
  };
  // `Skip` drops only what is inside the reference: `&` and `b` are missing, but the comma and `!`
  // after it remain. `Stop` ends the whole walk, so the later siblings are missing too.
  const Case cases[] = {
      {.name = "everything",
       .on_reference = Walk::Children,
       .stop_at_ident = "",
       .seen = "type:TypeTuple type:TypePath segment a@PathSegment#0 , type:TypeReference reference & "
               "type:TypePath segment b@PathSegment#0 , type:TypeNever !"},
      {.name = "a skipped reference",
       .on_reference = Walk::Skip,
       .stop_at_ident = "",
       .seen = "type:TypeTuple type:TypePath segment a@PathSegment#0 , type:TypeReference reference , "
               "type:TypeNever !"},
      {.name = "a stop at `b`",
       .on_reference = Walk::Children,
       .stop_at_ident = "b",
       .seen = "type:TypeTuple type:TypePath segment a@PathSegment#0 , type:TypeReference reference & "
               "type:TypePath segment b@PathSegment#0"},
      {.name = "a stop at the reference",
       .on_reference = Walk::Stop,
       .stop_at_ident = "",
       .seen = "type:TypeTuple type:TypePath segment a@PathSegment#0 , type:TypeReference reference"},
  };
  for (const Case& c : cases) {
    SmallTree small;
    Recorder recorder(small.tree);
    recorder.on_reference = c.on_reference;
    recorder.stop_at_ident = c.stop_at_ident;
    // The root itself passes through the hooks, which is why `type:TypeTuple` comes first.
    recorder.walk(small.root);
    EXPECT_EQ(recorder.seen, c.seen) << c.name;
  }
}

// A hook may edit the node it is given before its children are walked.
class DropNever : public Visitor<DropNever> {
 public:
  explicit DropNever(Tree& tree) : Visitor(tree) {}
  size_t nevers = 0;
  Walk visit_type_tuple(NodeId tuple) {
    // Removes children 3 and 4, the second comma and `!`, leaving `a , & b`.
    tree().erase(tuple, 3, 2);
    return Walk::Children;
  }
  Walk visit_type_never(NodeId) {
    ++nevers;
    return Walk::Children;
  }
};

TEST(Visitor, AHookMayEditItsOwnNode) {
  SmallTree small;
  DropNever visitor(small.tree);
  visitor.walk(small.root);
  // Holds only if the walk reads the child list after the tuple's hook has returned.
  EXPECT_EQ(visitor.nevers, 0u);
  EXPECT_EQ(to_string(small.tokens, print(small.tree, small.root)), "(a , & b)");
}

class CountLiterals : public Visitor<CountLiterals> {
 public:
  explicit CountLiterals(Tree& tree) : Visitor(tree) {}
  size_t literals = 0;
  size_t binaries = 0;
  // The first literal reached: the deepest, leftmost one.
  std::string first;
  Walk visit_expr_lit(NodeId lit) {
    // The old count is tested, so only the first call stores its text.
    if (literals++ == 0) first = tree().tokens().text(tree().child(lit, 0).token());
    return Walk::Children;
  }
  Walk visit_expr_binary(NodeId) {
    ++binaries;
    return Walk::Children;
  }
};

// `0 + 1 + 2 + ...` as the parser builds it: every `+` takes the chain so
// far as its left operand, so the tree is as deep as the chain is long.
// Walking, printing and copying it must not recurse per level.
TEST(Visitor, ALongLeftLeaningChainCostsNoStack) {
  constexpr size_t kLength = 10'000;
  TokenBuffer tokens;
  Tree tree(tokens);
  std::string expected = "0";
  NodeId chain = tree.add(NodeKind::ExprLit, {tokens.add_literal("0", Span())});
  for (size_t i = 1; i <= kLength; ++i) {
    NodeId right = tree.add(NodeKind::ExprLit, {tokens.add_literal(std::to_string(i), Span())});
    // The chain so far becomes child 0: after two rounds the tree is `(0 + 1) + 2`.
    chain = tree.add(NodeKind::ExprBinary, {chain, tokens.add_punct('+', Spacing::Alone, Span()), right});
    expected += " + " + std::to_string(i);
  }

  CountLiterals counter(tree);
  std::string printed;
  std::string copy_printed;
  size_t used = stack_test::peak_stack(1024 * 1024, [&] {
    counter.walk(chain);
    printed = to_string(tokens, print(tree, chain));
    NodeId copy = tree.deep_copy(chain);
    copy_printed = to_string(tokens, print(tree, copy));
  });
  // Zero would pass the upper bound below, so it is ruled out first. That bound, 65,536 bytes for
  // 10,000 levels, leaves under 7 bytes a level.
  ASSERT_NE(used, 0u) << "no thread";
  // A frame per level would take several hundred KiB.
  EXPECT_LE(used, 64u * 1024u);
  EXPECT_EQ(counter.literals, kLength + 1);
  EXPECT_EQ(counter.binaries, kLength);
  EXPECT_EQ(counter.first, "0");
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(copy_printed, expected);
}

}  // namespace
}  // namespace pinfut
