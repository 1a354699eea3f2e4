// Test fixture for the macro's analysis passes: a snippet of source parsed
// by one production, with its lexed tokens kept so that a test can name the
// spans of input tokens and check where the pass put what it made.
#ifndef PINFUT_EXPAND_ANALYSIS_TEST_SUPPORT_H_
#define PINFUT_EXPAND_ANALYSIS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/lexer.h"
#include "syntax/layout_check.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut::analysis_test {

using ParseFn = bool (*)(ParseStream&);

// A snippet lexed and parsed. The tree refers to the buffer beside it, so a
// snippet stays where it was made (tests hold it by pointer).
struct Snippet {
  explicit Snippet(std::string_view source) : lexed(lex(source)), tree(lexed.tokens) {}
  Snippet(const Snippet&) = delete;
  Snippet& operator=(const Snippet&) = delete;

  TokenBuffer& tokens() { return lexed.tokens; }
  const TokenBuffer& tokens() const { return lexed.tokens; }
  // The snippet's own tokens as lexed; passes may change them in place.
  TokenRange input() const { return lexed.range; }

  // Lexes `source` into the same buffer and parses it with the same tree
  // (spans numbered on after the snippet's), so that what it makes can be
  // put into the snippet's tree. Invalid, after a test failure, when it
  // does not parse into one node.
  NodeId parse_more(std::string_view source, ParseFn parse) {
    LexedPiece piece = lex_into(lexed.tokens, source, static_cast<uint32_t>(lexed.ranges.size()));
    if (piece.error) {
      ADD_FAILURE() << "lex failed: " << source << ": " << piece.error->message;
      return {};
    }
    return parse_range(source, piece.range, parse);
  }

  NodeId parse_range(std::string_view source, TokenRange range, ParseFn parse) {
    ParseStream input(tree, range, Span::call_site());
    if (!parse_all(input, parse)) {
      ADD_FAILURE() << "parse failed: " << source << ": " << input.last_error().message;
      return {};
    }
    std::span<const Element> made = input.result();
    if (made.size() != 1 || !made[0].is_node()) {
      ADD_FAILURE() << "parse made no single node: " << source;
      return {};
    }
    return made[0].node();
  }

  // Empty when every node under `root` still has its kind's layout: what a
  // pass rewrites, later passes read through the typed views.
  std::string layout(NodeId root) const { return LayoutChecker().check(tree, root); }

  // The tokens of `node` as printed, appended to the buffer.
  TokenRange print(NodeId node) { return pinfut::print(tree, node); }

  LexedSource lexed;
  Tree tree;
  NodeId node;
};

// Reports a lex or parse failure as a test failure naming the snippet, and
// then returns null.
inline std::unique_ptr<Snippet> parse_snippet(std::string_view source, ParseFn parse) {
  auto snippet = std::make_unique<Snippet>(source);
  if (snippet->lexed.error) {
    ADD_FAILURE() << "lex failed: " << source << ": " << snippet->lexed.error->message;
    return nullptr;
  }
  snippet->node = snippet->parse_range(source, snippet->input(), parse);
  if (!snippet->node.valid()) return nullptr;
  return snippet;
}

// The spans of the identifiers `name` in `range`, at any depth, in source
// order.
inline std::vector<Span> ident_spans(const TokenBuffer& tokens, TokenRange range, std::string_view name) {
  std::vector<Span> out;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.is_word(TokenId{i}, name)) out.push_back(tokens.at(i).span);
  }
  return out;
}

// The spans of the punctuation characters `ch` in `range`, in source order.
inline std::vector<Span> punct_spans(const TokenBuffer& tokens, TokenRange range, char ch) {
  std::vector<Span> out;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    if (tokens.at(i).is_punct(ch)) out.push_back(tokens.at(i).span);
  }
  return out;
}

}  // namespace pinfut::analysis_test

#endif  // PINFUT_EXPAND_ANALYSIS_TEST_SUPPORT_H_
