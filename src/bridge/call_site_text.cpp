#include "bridge/call_site_text.h"

#include <algorithm>
#include <utility>

#include "token/chars.h"

namespace pinfut::bridge {
namespace {

bool at_call_site(const TokenTree& token) {
  return token.span == Span::call_site() && token.origin == kNoOrigin;
}

// An identifier the lexer reads back as the same token wherever it stands.
bool plain_ident(const TokenTree& token) {
  if (!token.is_ident() || token.raw || token.text.empty() || !is_ascii_ident_start(token.text[0])) return false;
  for (char c : token.text) {
    if (!is_ascii_ident_continue(c)) return false;
  }
  return true;
}

// How many tokens from `tokens[i]` on are written as one piece of text (a
// lifetime's quote and name are one piece), or 0 when `tokens[i]` is not a
// leaf text can express. Groups are left to the caller.
size_t leaf_width(const TokenStream& tokens, size_t i) {
  const TokenTree& token = tokens[i];
  if (!at_call_site(token)) return 0;
  if (token.is_ident()) return plain_ident(token) ? 1 : 0;
  if (!token.is_punct()) return 0;
  const TokenTree* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
  if (token.punct == '\'') {
    bool lifetime = token.spacing == Spacing::Joint && next != nullptr && at_call_site(*next) && plain_ident(*next);
    return lifetime ? 2 : 0;
  }
  if (token.spacing == Spacing::Alone) return 1;
  // `//` and `/*` would start comments.
  if (token.punct == '/') return 0;
  // The lexer makes a character joint exactly when punctuation follows it.
  bool joined = next != nullptr && at_call_site(*next) && next->is_punct() && next->punct != '\'';
  return joined ? 1 : 0;
}

char open_char(Delimiter delimiter) {
  return delimiter == Delimiter::Parenthesis ? '(' : delimiter == Delimiter::Bracket ? '[' : '{';
}
char close_char(Delimiter delimiter) {
  return delimiter == Delimiter::Parenthesis ? ')' : delimiter == Delimiter::Bracket ? ']' : '}';
}

// Writes `tokens[start, end)`, all expressible as text, into `text`.
void write_text(const TokenStream& tokens, size_t start, size_t end, std::string& text) {
  struct Level {
    const TokenStream* tokens;
    size_t next;
    size_t end;
    char close;
  };
  std::vector<Level> levels{{&tokens, start, end, 0}};
  bool space = false;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.end) {
      char close = level.close;
      levels.pop_back();
      if (close != 0) text += close;
      space = true;
      continue;
    }
    const TokenTree& token = (*level.tokens)[level.next++];
    if (space) text += ' ';
    if (token.is_group()) {
      text += open_char(token.delimiter);
      space = false;
      // Invalidates `level`; it is not used again in this iteration.
      levels.push_back({&token.stream, 0, token.stream.size(), close_char(token.delimiter)});
    } else if (token.is_punct()) {
      text += token.punct;
      space = token.spacing == Spacing::Alone;
    } else {
      text += token.text;
      space = true;
    }
  }
}

}  // namespace

CallSiteRuns::CallSiteRuns(const TokenStream& stream) {
  // Post-order: a group is whole when it is at the call site, visibly
  // delimited, and every token inside is expressible, nested groups whole.
  struct Level {
    const TokenStream* tokens;
    size_t next;
    const TokenTree* group;
    bool whole;
  };
  std::vector<Level> levels{{&stream, 0, nullptr, false}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.tokens->size()) {
      const TokenTree* group = level.group;
      bool whole = level.whole;
      levels.pop_back();
      if (group == nullptr) continue;
      if (whole) {
        groups_.push_back(group);
      } else {
        levels.back().whole = false;
      }
      continue;
    }
    const TokenTree& token = (*level.tokens)[level.next];
    if (token.is_group()) {
      ++level.next;
      bool candidate = at_call_site(token) && token.delimiter != Delimiter::None;
      if (!candidate) level.whole = false;
      // Invalidates `level`; it is not used again in this iteration.
      levels.push_back({&token.stream, 0, &token, candidate});
      continue;
    }
    // Inside a group already known not to be whole (the top level counts
    // as one) the leaves need no look.
    size_t width = level.whole ? leaf_width(*level.tokens, level.next) : 1;
    if (width == 0) {
      level.whole = false;
      width = 1;
    }
    level.next += width;
  }
  std::sort(groups_.begin(), groups_.end());
}

bool CallSiteRuns::whole_group(const TokenTree& group) const {
  return std::binary_search(groups_.begin(), groups_.end(), &group);
}

CallSiteRuns::Run CallSiteRuns::take(const TokenStream& tokens, size_t start, std::string& text) const {
  const TokenTree& first = tokens[start];
  if (!at_call_site(first)) return {};
  // Text starting `#!` could be taken for a shebang line, and `-` for the
  // start of a front matter block; a run may start right after them.
  bool next_is_bang = start + 1 < tokens.size() && tokens[start + 1].is_punct('!');
  if (first.is_punct('-') || (first.is_punct('#') && next_is_bang)) return {};

  size_t end = start;
  bool has_group = false;
  while (end < tokens.size()) {
    bool group = tokens[end].is_group();
    size_t width = group ? (whole_group(tokens[end]) ? 1 : 0) : leaf_width(tokens, end);
    if (width == 0) break;
    has_group = has_group || group;
    end += width;
  }
  // Written last, a joint character would be read back alone.
  while (end > start && tokens[end - 1].is_punct() && tokens[end - 1].spacing == Spacing::Joint) --end;
  // Any run starting later inside this one would be shorter still.
  if (end == start || (end - start < kMinTokens && !has_group)) return {.length = 0, .skip = end - start};

  text.clear();
  write_text(tokens, start, end, text);
  return {.length = end - start, .skip = 0};
}

namespace {

constexpr uint32_t kEmptySlot = UINT32_MAX;

uint64_t hash_text(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

FragmentTable::Entry FragmentTable::intern(std::string_view text) {
  // At most half full, so that probe sequences stay short.
  if (2 * (texts_.size() + 1) > slots_.size()) grow();
  size_t mask = slots_.size() - 1;
  for (size_t i = hash_text(text) & mask;; i = (i + 1) & mask) {
    uint32_t slot = slots_[i];
    if (slot == kEmptySlot) {
      auto id = static_cast<uint32_t>(texts_.size());
      slots_[i] = id;
      texts_.emplace_back(text);
      return {id, true};
    }
    if (texts_[slot] == text) return {slot, false};
  }
}

void FragmentTable::grow() {
  std::vector<uint32_t> slots(std::max<size_t>(64, 2 * slots_.size()), kEmptySlot);
  size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < texts_.size(); ++id) {
    size_t i = hash_text(texts_[id]) & mask;
    while (slots[i] != kEmptySlot) i = (i + 1) & mask;
    slots[i] = id;
  }
  slots_ = std::move(slots);
}

}  // namespace pinfut::bridge
