#include "support/crate_edition.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "support/edition.h"

namespace pinfut::tools {
namespace {

namespace fs = std::filesystem;

// Arrays and inline tables nested deeper than any manifest's end the line.
constexpr int kMaxValueDepth = 64;

// One pass over a manifest, each key with a scalar value and each table
// header handed to `note` under its full dotted name (`package.edition`).
class ManifestReader {
 public:
  explicit ManifestReader(std::string_view text) : text_(text) {}

  ManifestEditions read() {
    for (skip_space_and_comments(); at_ < text_.size(); skip_space_and_comments()) {
      if (peek() == '[') {
        read_header();
      } else {
        std::string key = table_;
        read_entry(&key, 0);
      }
      // The rest of the line: a comment, or what a fault left unread. Always
      // moves on, so the loop ends.
      skip_line();
    }
    return out_;
  }

 private:
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool at(std::string_view s) const { return text_.substr(at_).starts_with(s); }

  void skip_blank() {
    while (peek() == ' ' || peek() == '\t') ++at_;
  }
  void skip_line() {
    size_t end = text_.find('\n', at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
  }
  void skip_space_and_comments() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '#') {
        skip_line();
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++at_;
      } else {
        return;
      }
    }
  }

  // `[table]` or `[[array.of.tables]]`.
  bool read_header() {
    ++at_;
    bool array = peek() == '[';
    if (array) ++at_;
    std::string name;
    if (!read_key(&name)) return false;
    skip_blank();
    if (!at(array ? "]]" : "]")) return false;
    at_ += array ? 2 : 1;
    table_ = name;
    note(name, {}, false);
    return true;
  }

  // `key = value`, the key appended to `*key` (when given) after a dot.
  bool read_entry(std::string* key, int depth) {
    if (!read_key(key)) return false;
    skip_blank();
    if (peek() != '=') return false;
    ++at_;
    return read_value(key, depth);
  }

  // A dotted key, each part bare or quoted.
  bool read_key(std::string* key) {
    while (true) {
      skip_blank();
      std::string part;
      if (peek() == '"' || peek() == '\'') {
        std::optional<std::string> quoted = read_string();
        if (!quoted) return false;
        part = std::move(*quoted);
      } else {
        size_t begin = at_;
        while (is_bare_key_char(peek())) ++at_;
        if (at_ == begin) return false;
        part = text_.substr(begin, at_ - begin);
      }
      if (key != nullptr) *key += (key->empty() ? "" : ".") + part;
      skip_blank();
      if (peek() != '.') return true;
      ++at_;
    }
  }

  static bool is_bare_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }

  // A value for `*key`; the values inside arrays belong to no key (null).
  bool read_value(const std::string* key, int depth) {
    skip_blank();
    if (depth > kMaxValueDepth) return false;
    char c = peek();
    if (c == '"' || c == '\'') {
      std::optional<std::string> text = read_string();
      if (!text) return false;
      if (key != nullptr) note(*key, *text, true);
      return true;
    }
    if (c == '{') return read_inline_table(key, depth);
    if (c == '[') return read_array(depth);
    // A number, boolean or date: up to what ends a value.
    size_t begin = at_;
    while (at_ < text_.size() && std::string_view(" \t\r\n,]}#").find(text_[at_]) == std::string_view::npos) ++at_;
    if (at_ == begin) return false;
    if (key != nullptr) note(*key, text_.substr(begin, at_ - begin), false);
    return true;
  }

  bool read_inline_table(const std::string* key, int depth) {
    ++at_;
    while (true) {
      skip_space_and_comments();
      if (peek() == '}') {
        ++at_;
        return true;
      }
      std::string member = key != nullptr ? *key : std::string();
      if (!read_entry(key != nullptr ? &member : nullptr, depth + 1)) return false;
      skip_space_and_comments();
      if (peek() == ',') {
        ++at_;
      } else if (peek() != '}') {
        return false;
      }
    }
  }

  bool read_array(int depth) {
    ++at_;
    while (true) {
      skip_space_and_comments();
      if (peek() == ']') {
        ++at_;
        return true;
      }
      if (!read_value(nullptr, depth + 1)) return false;
      skip_space_and_comments();
      if (peek() == ',') {
        ++at_;
      } else if (peek() != ']') {
        return false;
      }
    }
  }

  // A basic, literal or multi-line string at `at_`, its escapes kept as
  // written but for `\"` and `\\` (no edition needs more); none when it is
  // not closed.
  std::optional<std::string> read_string() {
    const char quote = peek();
    const bool basic = quote == '"';
    const bool multi_line = at(basic ? "\"\"\"" : "'''");
    at_ += multi_line ? 3 : 1;
    std::string text;
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (multi_line ? at(basic ? "\"\"\"" : "'''") : c == quote) {
        at_ += multi_line ? 3 : 1;
        return text;
      }
      if (c == '\n' && !multi_line) return std::nullopt;
      if (basic && c == '\\' && at_ + 1 < text_.size()) {
        char escaped = text_[at_ + 1];
        if (escaped != '"' && escaped != '\\') text += c;
        text += escaped;
        at_ += 2;
        continue;
      }
      text += c;
      ++at_;
    }
    return std::nullopt;
  }

  void note(const std::string& key, std::string_view value, bool string) {
    auto within = [&](std::string_view table) {
      return key == table || (key.starts_with(table) && key.size() > table.size() && key[table.size()] == '.');
    };
    if (within("package")) out_.has_package = true;
    if (within("workspace")) out_.has_workspace = true;
    if (string && key == "package.edition") out_.package_edition = value;
    if (string && key == "workspace.package.edition") out_.workspace_edition = value;
    if (!string && key == "package.edition.workspace") out_.package_edition_from_workspace = value == "true";
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string table_;
  ManifestEditions out_;
};

}  // namespace

ManifestEditions read_manifest_editions(std::string_view toml) { return ManifestReader(toml).read(); }

std::optional<std::string> CrateEditions::edition_of(const fs::path& file) {
  std::error_code ec;
  fs::path absolute = fs::absolute(file, ec);
  fs::path manifest_path = nearest_manifest((ec ? file : absolute).lexically_normal().parent_path());
  if (manifest_path.empty()) return std::nullopt;
  const ManifestEditions* read = manifest(manifest_path);
  if (read == nullptr) return std::nullopt;
  if (read->package_edition_from_workspace) return workspace_edition(manifest_path);
  if (!read->package_edition.empty()) return read->package_edition;
  return std::string(kManifestDefaultEdition);
}

fs::path CrateEditions::nearest_manifest(const fs::path& directory) {
  std::vector<fs::path> looked_at;
  fs::path found;
  for (fs::path d = directory;; d = d.parent_path()) {
    if (auto known = nearest_.find(d); known != nearest_.end()) {
      found = known->second;
      break;
    }
    looked_at.push_back(d);
    std::error_code ec;
    fs::path candidate = d / "Cargo.toml";
    if (fs::is_regular_file(candidate, ec)) {
      // A manifest of a workspace alone holds no package, so no files.
      const ManifestEditions* read = manifest(candidate);
      if (read == nullptr || read->has_package) {
        found = candidate;
        break;
      }
    }
    if (d.empty() || d == d.parent_path()) break;
  }
  for (const fs::path& d : looked_at) nearest_.emplace(d, found);
  return found;
}

const ManifestEditions* CrateEditions::manifest(const fs::path& path) {
  auto [entry, added] = manifests_.try_emplace(path);
  if (added) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in.is_open()) text << in.rdbuf();
    if (in.is_open() && !in.bad()) entry->second = read_manifest_editions(std::move(text).str());
  }
  return entry->second ? &*entry->second : nullptr;
}

std::string CrateEditions::workspace_edition(const fs::path& manifest_path) {
  // The package's own manifest may be the workspace's too.
  for (fs::path d = manifest_path.parent_path();; d = d.parent_path()) {
    std::error_code ec;
    fs::path candidate = d / "Cargo.toml";
    if (fs::is_regular_file(candidate, ec)) {
      const ManifestEditions* read = manifest(candidate);
      if (read != nullptr && read->has_workspace) {
        return read->workspace_edition.empty() ? std::string(kManifestDefaultEdition) : read->workspace_edition;
      }
    }
    if (d.empty() || d == d.parent_path()) break;
  }
  return std::string(kManifestDefaultEdition);
}

}  // namespace pinfut::tools
