#include "support/span_report.h"

#include <cstdint>

namespace pinfut::tools {
namespace span_report_detail {

// Null means the index has no entry: `sr_position` then prints `invalid#N`, and `span_start`
// returns nothing.
const SourceRange* sr_range(uint32_t index, const std::vector<SourceRange>& ranges) {
  return index < ranges.size() ? &ranges[index] : nullptr;
}

std::string sr_position(uint32_t index, const std::vector<SourceRange>& ranges) {
  const SourceRange* r = sr_range(index, ranges);
  if (r == nullptr) return "invalid#" + std::to_string(index);
  return std::to_string(r->begin.line) + ":" + std::to_string(r->begin.column);
}

// Line breaks and tabs are the listing's own separators, so a literal that spans lines must have
// them spelled out to stay in one row.
std::string sr_visible_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A lifetime's `'` and name share a span when generated, and are adjacent
// input tokens when lexed.
bool sr_one_lifetime(Span quote, Span name) {
  if (quote == name) return true;
  // For lexed input only the indices can tell: a quote at token 12 pairs with a name at token 13,
  // provided both resolve as their own.
  return quote.location() == Span::Location::Input && name.location() == Span::Location::Input &&
         quote.resolution() == Span::Resolution::Own && name.resolution() == Span::Resolution::Own &&
         name.first() == quote.first() + 1;
}

struct Lister {
  const TokenBuffer& tokens;
  const std::vector<SourceRange>& ranges;
  std::string out;

  void line(std::string_view token, Span span) {
    out += token;
    out += '\t';
    out += format_span(span, ranges);
    out += '\n';
  }

  static std::string ident(std::string_view text, bool raw) { return (raw ? "r#" : "") + std::string(text); }

  // The groups still open are on a stack; each gets its closing line once
  // the position reaches its end.
  void list(TokenRange range) {
    static constexpr const char* kOpen[] = {"(", "{", "[", "⟦"};
    static constexpr const char* kClose[] = {")", "}", "]", "⟧"};
    std::vector<uint32_t> open;
    for (uint32_t i = range.begin;; ++i) {
      while (!open.empty() && tokens.at(open.back()).end <= i) {
        const Token& group = tokens.at(open.back());
        line(kClose[static_cast<size_t>(group.delimiter)], group.span);
        open.pop_back();
      }
      if (i >= range.end) break;
      const Token& t = tokens.at(i);
      const uint32_t level_end = open.empty() ? range.end : tokens.at(open.back()).end;
      switch (t.kind) {
        case TokenKind::Ident:
          line(ident(tokens.text(t), t.raw), t.span);
          break;
        case TokenKind::Literal:
          line(sr_visible_text(tokens.text(t)), t.span);
          break;
        case TokenKind::Punct:
          if (t.punct == '\'' && t.spacing == Spacing::Joint && i + 1 < level_end && tokens.at(i + 1).is_ident() &&
              sr_one_lifetime(t.span, tokens.at(i + 1).span)) {
            const Token& name = tokens.at(++i);
            line("'" + ident(tokens.text(name), name.raw), t.span);
          } else {
            line(std::string(1, t.punct), t.span);
          }
          break;
        case TokenKind::Group:
          line(kOpen[static_cast<size_t>(t.delimiter)], t.span);
          open.push_back(i);
          break;
      }
    }
  }
};

// `::core::compile_error! { ... }` starting at `level[i]`, one level of
// tokens (the leading `::` and the crate segment are optional): the index in
// `level` of the `compile_error` identifier, else nothing.
std::optional<size_t> sr_compile_error_at(const TokenBuffer& tokens, const std::vector<uint32_t>& level, size_t i) {
  // Positions here count entries of `level`, not tokens of the buffer, so the step after a group
  // is its next sibling and not its content.
  auto at = [&](size_t k) -> const Token& { return tokens.at(level[k]); };
  auto is_path_sep = [&](size_t k) {
    return k + 1 < level.size() && at(k).is_punct(':') && at(k).spacing == Spacing::Joint && at(k + 1).is_punct(':');
  };
  if (is_path_sep(i)) i += 2;
  if (i < level.size() && (at(i).is(Keyword::Core) || at(i).is(Keyword::Std)) && is_path_sep(i + 1)) i += 3;
  // In `::core::compile_error! {..}` the `::` takes 0 and 1, `core` 2 and the next `::` 3 and 4,
  // so the result is 5. The bound guarantees that the group at result + 2 exists, which
  // `compile_errors` relies on.
  bool found = i + 2 < level.size() && tokens.is_word(TokenId{level[i]}, "compile_error") &&
               at(i + 1).is_punct('!') && at(i + 2).is_group() && at(i + 2).delimiter != Delimiter::None;
  if (found) return i;
  return std::nullopt;
}

// Expects `cp` to be at most 0x10FFFF, which the caller checks. For example 0xE9 becomes the two
// bytes 0xC3 0xA9.
void sr_append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int sr_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The body of a non-raw string literal, escapes resolved. An escape it cannot
// read is kept as written: the message is for a human.
std::string sr_unescape(std::string_view body) {
  std::string out;
  size_t i = 0;
  while (i < body.size()) {
    char c = body[i++];
    // A backslash that ends the body has nothing to escape and is copied as it is.
    if (c != '\\' || i >= body.size()) {
      out += c;
      continue;
    }
    char e = body[i++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case '\\': case '\'': case '"': out += e; break;
      // A backslash before a line break joins the lines: the break and the whitespace leading the
      // next text are dropped.
      case '\n':
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
        break;
      case 'x':
        if (i + 1 < body.size() && sr_hex_digit(body[i]) >= 0 && sr_hex_digit(body[i + 1]) >= 0) {
          out += static_cast<char>(sr_hex_digit(body[i]) * 16 + sr_hex_digit(body[i + 1]));
          i += 2;
        } else {
          // `i` still points just after the `x`, so whatever follows is copied by the next rounds
          // as ordinary text.
          out += "\\x";
        }
        break;
      case 'u': {
        size_t close = body.find('}', i);
        uint32_t cp = 0;
        // `close > i + 1` rejects empty braces.
        bool ok = i < body.size() && body[i] == '{' && close != std::string_view::npos && close > i + 1;
        for (size_t k = i + 1; ok && k < close; ++k) {
          int d = sr_hex_digit(body[k]);
          if (body[k] == '_') continue;
          // Checking `cp` before it is multiplied keeps the product within 32 bits however many
          // digits follow. The value after the last digit is checked once the loop is done.
          ok = d >= 0 && cp <= 0x10FFFF;
          cp = cp * 16 + static_cast<uint32_t>(d);
        }
        if (ok && cp <= 0x10FFFF) {
          sr_append_utf8(out, cp);
          i = close + 1;
        } else {
          out += "\\u";
        }
        break;
      }
      default:
        out += '\\';
        out += e;
    }
  }
  return out;
}

}  // namespace span_report_detail

// A join is placed at its first token. Call-site and mixed-site spans have no index of their own,
// hence the `call_site` parameter.
std::optional<SourcePosition> span_start(Span span, const std::vector<SourceRange>& ranges,
                                         SourcePosition call_site) {
  switch (span.location()) {
    case Span::Location::CallSite:
    case Span::Location::MixedSite:
      return call_site;
    case Span::Location::Input:
    case Span::Location::Join:
      if (const SourceRange* r = span_report_detail::sr_range(span.first(), ranges)) return r->begin;
      return std::nullopt;
  }
  return std::nullopt;
}

std::string format_span(Span span, const std::vector<SourceRange>& ranges) {
  using span_report_detail::sr_position;
  std::string out;
  switch (span.location()) {
    case Span::Location::CallSite:
      out = "call_site";
      break;
    case Span::Location::MixedSite:
      out = "mixed_site";
      break;
    case Span::Location::Input:
      out = sr_position(span.first(), ranges);
      break;
    case Span::Location::Join:
      // Both ends are start positions: `3:5..4:1` means that the last token begins at 4:1.
      out = sr_position(span.first(), ranges) + ".." + sr_position(span.last(), ranges);
      break;
  }
  // The resolution is added only where it differs from the location: an input token resolved at
  // the call site gives `3:5 @call_site`, a call-site span just `call_site`.
  bool at_call_site = span.location() == Span::Location::CallSite;
  bool at_mixed_site = span.location() == Span::Location::MixedSite;
  switch (span.resolution()) {
    case Span::Resolution::Own:
      break;
    case Span::Resolution::CallSite:
      if (!at_call_site) out += " @call_site";
      break;
    case Span::Resolution::MixedSite:
      if (!at_mixed_site) out += " @mixed_site";
      break;
  }
  return out;
}

std::string list_spans(const TokenBuffer& tokens, const std::vector<Expansion>& expansions,
                       const std::vector<SourceRange>& ranges) {
  span_report_detail::Lister lister{tokens, ranges, {}};
  for (const Expansion& e : expansions) {
    lister.out += "== " + format_span(e.attribute, ranges) + "\n";
    lister.list(e.output);
  }
  // A member of a local object is not moved implicitly on return, so without the move the whole
  // listing would be copied.
  return std::move(lister.out);
}

std::vector<Diagnostic> compile_errors(const TokenBuffer& tokens, const Expansion& expansion,
                                       const std::vector<SourceRange>& ranges) {
  std::vector<Diagnostic> result;
  SourcePosition call_site;
  // The attribute stands for the call site. If its own span gives no position, the default one
  // remains.
  if (auto p = span_start(expansion.attribute, ranges, SourcePosition{})) call_site = *p;
  std::vector<uint32_t> level;
  for (TokenId id : TokenLevel(tokens, expansion.output)) level.push_back(id.index);
  for (size_t i = 0; i < level.size(); ++i) {
    std::optional<size_t> name = span_report_detail::sr_compile_error_at(tokens, level, i);
    if (!name) continue;
    TokenRange body = tokens.content(TokenId{level[*name + 2]});
    Diagnostic d;
    // An index outside `ranges` falls back to the attribute's position, so each diagnostic has
    // one.
    d.position = span_start(tokens.at(level[*name]).span, ranges, call_site).value_or(call_site);
    const bool one_literal = body.size() == 1 && tokens.at(body.begin).is_literal();
    // A lone literal is shown without quotes and escapes; other content, such as a nested macro
    // call, is shown as its tokens.
    d.message = one_literal ? string_literal_value(tokens.text(TokenId{body.begin})) : to_string(tokens, body);
    result.push_back(std::move(d));
    // Continues after the group. As the match starts at the optional leading `::`, skipping the
    // whole call also keeps it from being reported again from a later segment.
    i = *name + 2;
  }
  return result;
}

// Handles plain and raw strings; other literals, such as numbers or `b"..."`, come back as
// written.
std::string string_literal_value(std::string_view literal) {
  if (literal.size() >= 2 && literal.front() == '"' && literal.back() == '"') {
    return span_report_detail::sr_unescape(literal.substr(1, literal.size() - 2));
  }
  if (literal.size() >= 3 && literal[0] == 'r') {
    size_t open = literal.find_first_not_of('#', 1);
    size_t hashes = open == std::string_view::npos ? 0 : open - 1;
    // The size test leaves room for both quotes and the closing hashes, so the subtraction below
    // cannot wrap. For `r##"a"##`, `open` is 3, `hashes` 2 and `close` 8 - 1 - 2 = 5, which leaves
    // `a`.
    if (open != std::string_view::npos && literal[open] == '"' && literal.size() >= open + 2 + hashes) {
      size_t close = literal.size() - 1 - hashes;
      if (literal[close] == '"' && close > open) return std::string(literal.substr(open + 1, close - open - 1));
    }
  }
  return std::string(literal);
}

}  // namespace pinfut::tools
