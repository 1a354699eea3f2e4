// The entry on the largest and deepest inputs it is meant to survive: each
// ends in output or a compile error at a useful token, on a thread whose
// stack is small and fixed, and the stack actually used is measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "expand/entry.h"
#include "lexer/lexer.h"
#include "syntax/parse_stream.h"
#include "base/stack_test_support.h"

namespace pinfut {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PINFUT_LIMITS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PINFUT_LIMITS_ASAN 1
#endif
#endif

// The stack the entry is guaranteed to fit in, well inside the 8 MiB of the
// compiler's thread: the worst inputs below need under 1 MiB built by g++ 12
// or clang 14 at -O2, nearly all of it the parser at its depth limit.
// AddressSanitizer's red zones make every frame larger: about 2 MiB with
// clang 14, a little over 6 MiB with g++ 12.
#ifdef PINFUT_LIMITS_ASAN
constexpr size_t kStackBound = 6 * 1024 * 1024;
#else
constexpr size_t kStackBound = 3 * 1024 * 1024;
#endif

std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// `open` n times, `middle`, `close` n times.
std::string nested(std::string_view open, std::string_view middle, std::string_view close, size_t n) {
  return repeat(open, n) + std::string(middle) + repeat(close, n);
}

std::string methods(size_t n) {
  std::string out = "trait Many {";
  for (size_t i = 0; i < n; ++i) out += " async fn m" + std::to_string(i) + "(&self, x: &str) -> u8;";
  return out + " }";
}

// Statements of five tokens each.
std::string long_body(size_t tokens) {
  return "impl Tr for S { async fn f(&self) { " + repeat("let x = 1; ", tokens / 5) + "} }";
}

struct Outcome {
  bool accepted = false;
  std::string message;
  // Byte offset of the error's token in the source.
  uint32_t offset = 0;
  size_t output_tokens = 0;
};

// Lexes `source` and runs the entry on it (the lexer is not on trial here:
// it keeps nesting on the heap), all on the measured thread, so that the
// tokens are also made and freed there.
Outcome expand_source(const std::string& source, const char* args = "") {
  Outcome outcome;
  TokenBuffer tokens;
  LexedPiece lexed_args = lex_into(tokens, args);
  LexedPiece lexed = lex_into(tokens, source, static_cast<uint32_t>(lexed_args.ranges.size()));
  EXPECT_FALSE(lexed.error) << lexed.error->message;
  TokenRange out = pinfut(tokens, lexed_args.range, lexed.range);
  std::vector<TokenId> level;
  for (TokenId id : TokenLevel(tokens, out)) {
    if (level.size() > 8) break;
    level.push_back(id);
  }
  outcome.output_tokens = count_top_level(tokens, out);
  outcome.accepted = !(level.size() == 8 && tokens.is_word(level[5], "compile_error"));
  if (!outcome.accepted) {
    std::string_view literal = tokens.text(TokenId{tokens.content(level[7]).begin});
    outcome.message = literal.substr(1, literal.size() - 2);
    Span at = tokens[level[0]].span;
    if (at.location() == Span::Location::Input) {
      outcome.offset = lexed.ranges.at(at.first() - lexed_args.ranges.size()).begin.offset;
    }
  }
  return outcome;
}

size_t find_nth(const std::string& text, std::string_view needle, size_t n) {
  size_t pos = std::string::npos;
  for (size_t i = 0; i < n; ++i) pos = text.find(needle, pos + 1);
  return pos;
}

// Runs the entry on `source` on a measured thread, checks the stack bound
// and prints the figures; `name` labels both.
Outcome run_measured(const std::string& name, const std::string& source) {
  Outcome outcome;
  auto start = std::chrono::steady_clock::now();
  size_t used = stack_test::peak_stack(8 * 1024 * 1024, [&] { outcome = expand_source(source); });
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::cout << "[ limits   ] " << name << ": " << source.size() << " bytes, " << ms << " ms, stack " << used / 1024
            << " KiB, " << (outcome.accepted ? "output" : outcome.message) << "\n";
  EXPECT_NE(used, 0u) << "no thread";
  EXPECT_LE(used, kStackBound);
  return outcome;
}

constexpr size_t kDeep = 100'000;

// Groups the parser reads (an expression's parentheses and brackets,
// blocks) nested past its limit are refused at one token, the same however
// deep the input goes; groups it never reads (a macro's body) nest without
// bound. The method body sits inside two groups (the item's braces and its
// own).
TEST(Limits, GroupsNestedPastTheParsersLimitAreRefusedAndUnreadOnesExpanded) {
  struct Case {
    const char* name;
    std::string prefix, open, close, suffix;
    // How often `open` appears in `prefix`.
    size_t in_prefix = 0;
    bool parsed = true;
  };
  const Case cases[] = {
      {.name = "parentheses", .prefix = "trait T { fn f() { ", .open = "(", .close = ")", .suffix = " } }", .in_prefix = 1},
      {.name = "brackets", .prefix = "trait T { fn f() { ", .open = "[", .close = "]", .suffix = " } }"},
      {.name = "blocks", .prefix = "trait T { fn f() ", .open = "{", .close = "}", .suffix = " }", .in_prefix = 1},
      {.name = "a macro body",
       .prefix = "impl Tr for S { async fn f(&self) { m!",
       .open = "(",
       .close = ")",
       .suffix = " } }",
       .in_prefix = 1,
       .parsed = false},
  };
  for (const Case& c : cases) {
    size_t first_offset = 0;
    for (size_t depth : {size_t{kMaxParseDepth} + 1, kDeep}) {
      std::string name = std::to_string(depth) + " nested " + c.name;
      SCOPED_TRACE(name);
      std::string source = c.prefix + nested(c.open, "self", c.close, depth) + c.suffix;
      Outcome outcome = run_measured(name, source);
      if (!c.parsed) {
        EXPECT_TRUE(outcome.accepted) << outcome.message;
        continue;
      }
      EXPECT_EQ(outcome.message, "nesting is too deep");
      // At one of the nested groups, no deeper than the limit.
      size_t run = find_nth(source, c.open, c.in_prefix + 1);
      EXPECT_GE(outcome.offset, run);
      EXPECT_LT(outcome.offset, run + kMaxParseDepth);
      if (first_offset == 0) first_offset = outcome.offset;
      EXPECT_EQ(outcome.offset, first_offset);
    }
  }
}

// The productions the parser recurses on, nested within its depth limit
// (the passes and the printer then walk the tree) and past it.
TEST(Limits, DeepSyntaxIsExpandedOrRefusedInBoundedStack) {
  struct Case {
    const char* name;
    std::string prefix, open, middle, close, suffix;
  };
  const Case cases[] = {
      {"generic types", "trait T { async fn f(&self, x: ", "Box<", "&u8", ">", "); }"},
      {"trait objects", "trait T { async fn f(&self, x: ", "Box<dyn Tr<", "&u8", ">>", "); }"},
      {"function pointers", "trait T { async fn f(&self, x: ", "fn(&u8) -> ", "u8", "", "); }"},
      {"impl-Trait bounds", "trait T { async fn f<X: ", "Tr<Y = impl Tr<", "u8", ">>", ">(&self) {} }"},
      {"references", "trait T { async fn f(&self, x: ", "&", "u8", "", "); }"},
      {"if", "impl Tr for S { async fn f(&self) { ", "if self.x { ", "self", " }", " } }"},
      {"loops", "impl Tr for S { async fn f(&self) { ", "loop { ", "self", " }", " } }"},
      {"closures", "impl Tr for S { async fn f(&self) { ", "|| ", "self", "", " } }"},
      {"struct literals", "impl Tr for S { async fn f(&self) { ", "S { a: ", "self", " }", " } }"},
      {"unary operators", "impl Tr for S { async fn f(&self) { ", "!", "self", "", " } }"},
      {"patterns", "impl Tr for S { async fn f(&self, ", "S(", "mut x", ")", ": u8) {} }"},
      {"nested items", "impl Tr for S { async fn f(&self) { ", "fn g() { ", "", " }", " } }"},
  };
  for (const Case& c : cases) {
    // Both sides of the parser's limit, and far past it. Every level of
    // these costs the parser at least one level of its own.
    for (size_t depth : {size_t{50}, size_t{kMaxParseDepth} + 1, kDeep}) {
      std::string name = std::to_string(depth) + " nested " + c.name;
      SCOPED_TRACE(name);
      Outcome outcome = run_measured(name, c.prefix + nested(c.open, c.middle, c.close, depth) + c.suffix);
      if (depth == 50) {
        EXPECT_TRUE(outcome.accepted) << outcome.message;
      } else {
        EXPECT_EQ(outcome.message, "nesting is too deep");
      }
    }
  }
}

// Long lists are walked in loops, never by recursion per element.
TEST(Limits, LongInputsAreExpanded) {
  constexpr size_t kLong = 20'000;
  struct Case {
    const char* name;
    std::string source;
  };
  const Case cases[] = {
      {"50,000 methods", methods(50'000)},
      {"a 1,000,000-token body", long_body(1'000'000)},
      {"parameters", "trait T { async fn f(&self" + repeat(", (a, b): (&u8, u8)", kLong) + ") {} }"},
      {"generic parameters", "trait T { async fn f<" + repeat("'a, ", kLong) + "X>(&self) {} }"},
      {"where predicates", "trait T { async fn f(&self) where " + repeat("X: A, ", kLong) + " {} }"},
      {"bounds", "trait T { async fn f<X: A" + repeat(" + A", kLong) + ">(&self) {} }"},
      {"supertraits", "trait T: A" + repeat(" + A", kLong) + " { async fn f(&self) {} }"},
      {"attributes", "trait T { " + repeat("#[a] ", kLong) + " async fn f(&self) {} }"},
      {"or-patterns", "trait T { async fn f(&self) { let a" + repeat(" | a", kLong) + " = 1; } }"},
      {"blocks in a row", "impl Tr for S { async fn f(&self) { " + repeat("{ self } ", kLong) + " } }"},
      {"bodiless impl methods", "impl Tr for S { " + repeat("async fn f(&self, x: &u8);", kLong) + " }"},
      {"a flat macro body", "impl Tr for S { async fn f(&self) { m!(" + repeat("self ", 10 * kLong) + ") } }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = run_measured(c.name, c.source);
    EXPECT_TRUE(outcome.accepted) << outcome.message;
  }
}

// A left-leaning chain (`a + b + c`, method calls, an `else if` ladder) is
// parsed in a loop and its tree, as deep as the chain is long, is walked
// without recursion: it is expanded whatever its length. A right-leaning
// one (`a = b = c`) nests the parser, whose limit refuses it, not a crash.
TEST(Limits, LongOperatorChainsAreExpandedOrRefusedAtTheParsersLimit) {
  struct Case {
    std::string chain;
    bool accepted;
  };
  const Case cases[] = {
      {"1" + repeat(" + 1", kDeep), true},
      {"self" + repeat(".m()", kDeep), true},
      {"a" + repeat(" = a", kDeep), false},
      {"if a {}" + repeat(" else if a {}", kDeep), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain.substr(0, 20));
    Outcome outcome = run_measured(c.chain.substr(0, 20) + "...", "trait T { async fn f(&self) { " + c.chain + " } }");
    EXPECT_EQ(outcome.accepted, c.accepted) << outcome.message;
    EXPECT_EQ(outcome.message, c.accepted ? "" : "nesting is too deep");
  }
}

}  // namespace
}  // namespace pinfut
