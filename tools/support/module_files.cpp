#include "support/module_files.h"

#include <cstddef>
#include <utility>

#include "support/expand_file.h"
#include "support/span_report.h"

namespace pinfut::tools {
namespace {

bool is_outer_attribute(const TokenStream& level, size_t i) {
  return i + 1 < level.size() && level[i].is_punct('#') && level[i + 1].is_group(Delimiter::Bracket);
}

bool is_inner_attribute(const TokenStream& level, size_t i) {
  return i + 2 < level.size() && level[i].is_punct('#') && level[i + 1].is_punct('!') &&
         level[i + 2].is_group(Delimiter::Bracket);
}

// The value of `path = "..."`, the content of an attribute's brackets.
std::optional<std::string> path_value(const TokenStream& content) {
  if (content.size() != 3 || !content[0].is_ident("path") || !content[1].is_punct('=') ||
      !content[2].is_literal() || content[2].text.empty() || content[2].text.back() != '"') {
    return std::nullopt;
  }
  return string_literal_value(content[2].text);
}

void scan_level(const TokenStream& level, const std::vector<SourceRange>& ranges,
                std::vector<std::string>& inline_path, std::vector<ModuleDeclaration>& out) {
  size_t i = 0;
  while (i < level.size()) {
    if (is_inner_attribute(level, i)) {
      i += 3;
      continue;
    }
    size_t end = item_end(level, i);
    std::optional<std::string> path;
    size_t k = i;
    for (; is_outer_attribute(level, k); k += 2) {
      if (auto value = path_value(level[k + 1].stream)) path = std::move(value);
    }
    if (k < end && level[k].is_ident("pub")) {
      ++k;
      if (k < end && level[k].is_group(Delimiter::Parenthesis)) ++k;
    }
    if (k + 2 < end && level[k].is_ident("mod") && level[k + 1].is_ident()) {
      const TokenTree& name = level[k + 1];
      const TokenTree& after = level[k + 2];
      if (after.is_punct(';')) {
        SourcePosition at = level[k].span.first() < ranges.size() ? ranges[level[k].span.first()].begin
                                                                   : SourcePosition{};
        out.push_back({inline_path, name.text, std::move(path), at});
      } else if (after.is_group(Delimiter::Brace)) {
        inline_path.push_back(path ? *path : name.text);
        scan_level(after.stream, ranges, inline_path, out);
        inline_path.pop_back();
      }
    }
    i = end;
  }
}

}  // namespace

std::vector<ModuleDeclaration> module_declarations(const TokenStream& file,
                                                   const std::vector<SourceRange>& ranges) {
  std::vector<ModuleDeclaration> out;
  std::vector<std::string> inline_path;
  scan_level(file, ranges, inline_path, out);
  return out;
}

std::vector<SourceFile> module_candidates(const SourceFile& file, const ModuleDeclaration& declaration) {
  std::filesystem::path dir = file.path.parent_path();
  if (declaration.path && declaration.inline_path.empty()) {
    return {{dir / *declaration.path, true}};
  }
  if (!file.owns_directory) dir /= file.path.stem();
  for (const std::string& component : declaration.inline_path) dir /= component;
  if (declaration.path) return {{dir / *declaration.path, true}};
  return {{dir / (declaration.name + ".rs"), false}, {dir / declaration.name / "mod.rs", true}};
}

}  // namespace pinfut::tools
