/*
 * Finds `mod name;` declarations in a token buffer and works out the paths their files may have.
 * `module_declarations` steps from item to item with `item_end`, looks past attributes and
 * visibility, and enters the bodies of inline modules by way of a stack. `module_candidates` then
 * takes one such declaration and the file it was found in and only joins paths; it does not check
 * that they exist.
 */
#include "support/module_files.h"

#include <cstddef>
#include <utility>

#include "support/expand_file.h"
#include "support/span_report.h"

namespace pinfut::tools {
namespace {

// `end` bounds the look-ahead, so a `#` that is the last token of the range is simply no
// attribute.
bool is_outer_attribute(const TokenBuffer& tokens, uint32_t i, uint32_t end) {
  return i + 1 < end && tokens.at(i).is_punct('#') && tokens.at(i + 1).is_group(Delimiter::Bracket);
}

bool is_inner_attribute(const TokenBuffer& tokens, uint32_t i, uint32_t end) {
  return i + 2 < end && tokens.at(i).is_punct('#') && tokens.at(i + 1).is_punct('!') &&
         tokens.at(i + 2).is_group(Delimiter::Bracket);
}

// The value of `path = "..."`, the content of an attribute's brackets.
std::optional<std::string> path_value(const TokenBuffer& tokens, TokenRange content) {
  if (content.size() != 3 || !tokens.is_word(TokenId{content.begin}, "path") ||
      !tokens.at(content.begin + 1).is_punct('=') || !tokens.at(content.begin + 2).is_literal()) {
    return std::nullopt;
  }
  std::string_view text = tokens.text(TokenId{content.begin + 2});
  // Turns away literals such as numbers and characters before the text is decoded as a string.
  if (text.empty() || text.back() != '"') return std::nullopt;
  return string_literal_value(text);
}

}  // namespace

// The levels are the file and the bodies of inline modules, on a stack: a
// module's body is scanned before what follows the module, and `inline_path`
// holds one name per body being scanned.
std::vector<ModuleDeclaration> module_declarations(TokenBuffer& tokens, TokenRange file,
                                                   const std::vector<SourceRange>& ranges) {
  std::vector<ModuleDeclaration> out;
  std::vector<std::string> inline_path;
  // What is left of each level.
  std::vector<TokenRange> levels = {file};
  while (!levels.empty()) {
    // A copy, not a reference: pushing a module's body further down may move the vector's
    // elements.
    const TokenRange level = levels.back();
    if (level.empty()) {
      levels.pop_back();
      // The file itself has no name, so `inline_path` is one shorter than `levels` and nothing is
      // popped with the last level.
      if (!levels.empty()) inline_path.pop_back();
      continue;
    }
    const uint32_t i = level.begin;
    // Inner attributes belong to the enclosing file or module, not to the next item, so they are
    // passed before `item_end` is asked for an item.
    if (is_inner_attribute(tokens, i, level.end)) {
      levels.back().begin = tokens.at(i + 2).end;
      continue;
    }
    const uint32_t end = item_end(tokens, level);
    // Moved on before the item is examined, so that each `continue` below, and the return from a
    // module's body, resume after it. The loop ends because `item_end` is always past the start of
    // a level that is not empty.
    levels.back().begin = end;
    std::optional<std::string> path;
    uint32_t k = i;
    for (; is_outer_attribute(tokens, k, end); k = tokens.at(k + 1).end) {
      if (auto value = path_value(tokens, tokens.content(TokenId{k + 1}))) path = std::move(value);
    }
    if (k < end && tokens.at(k).is(Keyword::Pub)) {
      ++k;
      if (k < end && tokens.at(k).is_group(Delimiter::Parenthesis)) k = tokens.at(k).end;
    }
    // Needs the keyword, a name and one more token; `mod;` has only two and is passed over.
    if (k + 2 >= end || !tokens.at(k).is(Keyword::Mod) || !tokens.at(k + 1).is_ident()) continue;
    std::string name(tokens.text(TokenId{k + 1}));
    const Token& after = tokens.at(k + 2);
    if (after.is_punct(';')) {
      Span at = tokens.at(k).span;
      SourcePosition position = at.first() < ranges.size() ? ranges[at.first()].begin : SourcePosition{};
      out.push_back({inline_path, std::move(name), std::move(path), position});
    } else if (after.is_group(Delimiter::Brace)) {
      // Pushed together with the body's level, to be popped together. In `mod outer { pub mod
      // inner { mod leaf; } mod twig; }`, `leaf` is recorded under `outer` and `inner`, but `twig`
      // under `outer` alone.
      inline_path.push_back(path ? *path : name);
      levels.push_back(tokens.content(TokenId{k + 2}));
    }
  }
  return out;
}

std::vector<SourceFile> module_candidates(const SourceFile& file, const ModuleDeclaration& declaration) {
  std::filesystem::path dir = file.path.parent_path();
  // Outside inline modules the path starts from the file's own directory, whether or not the file
  // owns it: `other.rs` named in `src/a.rs` is `src/other.rs`.
  if (declaration.path && declaration.inline_path.empty()) {
    return {{dir / *declaration.path, true}};
  }
  // `src/a.rs` keeps its submodules in `src/a`, while `src/lib.rs` and `src/a/mod.rs` keep theirs
  // beside them.
  if (!file.owns_directory) dir /= file.path.stem();
  for (const std::string& component : declaration.inline_path) dir /= component;
  if (declaration.path) return {{dir / *declaration.path, true}};
  // The flag differs because the two files place their own submodules differently: `m.rs` in a
  // directory `m`, `m/mod.rs` beside itself.
  return {{dir / (declaration.name + ".rs"), false}, {dir / declaration.name / "mod.rs", true}};
}

}  // namespace pinfut::tools
