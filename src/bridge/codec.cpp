#include "bridge/codec.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/call_site_text.h"
#include "bridge/unchanged_groups.h"
#include "token/chars.h"

namespace pinfut::bridge {

namespace {

// A bounds-checked cursor. A read past the end yields zeros and marks the
// reader failed; callers check once per record instead of after every read.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  bool at_end() const { return pos_ >= data_.size(); }
  size_t pos() const { return pos_; }
  bool failed() const { return failed_; }

  uint8_t u8() {
    if (!take(1)) return 0;
    return data_[pos_ - 1];
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    const uint8_t* p = data_.data() + pos_ - 4;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  std::string_view bytes(uint32_t len) {
    if (!take(len)) return {};
    return {reinterpret_cast<const char*>(data_.data() + pos_ - len), len};
  }

 private:
  bool take(size_t n) {
    if (failed_ || data_.size() - pos_ < n) {
      failed_ = true;
      return false;
    }
    pos_ += n;
    return true;
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool failed_ = false;
};

Error malformed(size_t offset, std::string_view what) {
  return Error::at(Span::call_site(),
                   "malformed input buffer at byte " + std::to_string(offset) + ": " + std::string(what));
}

}  // namespace

bool decode_input(std::span<const uint8_t> buffer, TokenBuffer& tokens, TokenRange& out, Error& error) {
  Reader in(buffer);
  auto begin = static_cast<uint32_t>(tokens.size());
  // Records are a few bytes each, texts at most the buffer.
  tokens.reserve(tokens.size() + buffer.size() / 4, buffer.size());
  // The groups being decoded, outermost first.
  std::vector<TokenId> open;
  auto fail = [&](size_t offset, std::string_view what) {
    error = malformed(offset, what);
    return false;
  };
  while (!in.at_end()) {
    size_t offset = in.pos();
    auto tag = static_cast<Tag>(in.u8());
    auto index = static_cast<uint32_t>(tokens.size());
    if (tag != Tag::Close && index > Span::kMaxInputIndex) return fail(offset, "too many tokens");
    Span span = Span::input(index);
    switch (tag) {
      case Tag::Ident: {
        uint8_t raw = in.u8();
        std::string_view text = in.bytes(in.u32());
        if (in.failed()) return fail(offset, "truncated record");
        if (raw > 1) return fail(offset, "identifier raw flag out of range");
        tokens.add_ident(text, span, raw == 1, index);
        break;
      }
      case Tag::Punct: {
        uint8_t ch = in.u8();
        uint8_t spacing = in.u8();
        if (in.failed()) return fail(offset, "truncated record");
        // The engine may rely on never seeing any other character.
        if (!is_punct_char(static_cast<char>(ch))) return fail(offset, "not a punctuation character");
        if (!is_spacing_code(spacing)) return fail(offset, "spacing out of range");
        tokens.add_punct(static_cast<char>(ch), static_cast<Spacing>(spacing), span, index);
        break;
      }
      case Tag::Literal: {
        std::string_view text = in.bytes(in.u32());
        if (in.failed()) return fail(offset, "truncated record");
        tokens.add_literal(text, span, index);
        break;
      }
      case Tag::Open: {
        uint8_t delimiter = in.u8();
        if (in.failed()) return fail(offset, "truncated record");
        if (!is_delimiter_code(delimiter)) return fail(offset, "delimiter out of range");
        open.push_back(tokens.open_group(static_cast<Delimiter>(delimiter), span, index));
        break;
      }
      case Tag::Close:
        if (open.empty()) return fail(offset, "close without a matching open");
        tokens.close_group(open.back());
        open.pop_back();
        break;
      case Tag::Input:
      case Tag::Text:
      case Tag::Fragment:
      case Tag::Same:
      case Tag::InputRun:
        static_assert(!in_input_buffers(Tag::Input) && !in_input_buffers(Tag::Text) &&
                      !in_input_buffers(Tag::Fragment) && !in_input_buffers(Tag::Same) &&
                      !in_input_buffers(Tag::InputRun));
        return fail(offset, "output record in an input buffer");
      default:
        return fail(offset, "unknown record tag " + std::to_string(static_cast<unsigned>(tag)));
    }
  }
  if (in.failed()) return fail(in.pos(), "truncated record");
  if (!open.empty()) return fail(buffer.size(), "group not closed");
  out = {begin, static_cast<uint32_t>(tokens.size())};
  return true;
}

namespace {

// Every record starts with its tag, which makes room for the record's
// fixed part; a text, always a record's last part, makes its own. So a
// byte costs a store, not a `push_back`.
class Writer {
 public:
  explicit Writer(uint32_t span_count) : span_count_(span_count) {}

  // Room for `bytes` bytes before the first growth.
  void make_room(size_t bytes) { out_.resize(bytes); }
  void tag(Tag tag) {
    if (out_.size() - size_ < kMaxFixedRecord) [[unlikely]]
      grow(kMaxFixedRecord);
    u8(static_cast<uint8_t>(tag));
  }
  void u8(uint8_t value) { out_[size_++] = value; }
  void u32(uint32_t value) {
    // Through a local pointer, so that each byte stored does not make the
    // compiler load the vector's data again: the four stores become one.
    uint8_t* p = out_.data() + size_;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
    size_ += 4;
  }

  // Returns false when the text cannot be expressed.
  bool text(std::string_view text) {
    if (text.size() > UINT32_MAX) return false;
    u32(static_cast<uint32_t>(text.size()));
    if (text.empty()) return true;
    if (out_.size() - size_ < text.size()) grow(text.size());
    std::memcpy(out_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return true;
  }

  // Returns false when the span names an input index that does not exist.
  bool span(Span span) {
    // The enumerators' values are the format's codes.
    auto location = static_cast<uint8_t>(span.location());
    u8(span_code(static_cast<SpanLocationCode>(location), static_cast<SpanResolutionCode>(span.resolution())));
    int indices = span_indices(location);
    if (indices >= 1) {
      if (span.first() >= span_count_) return false;
      u32(span.first());
    }
    if (indices >= 2) {
      if (span.last() >= span_count_) return false;
      u32(span.last());
    }
    return true;
  }

  uint32_t span_count() const { return span_count_; }
  std::vector<uint8_t> take() && {
    out_.resize(size_);
    return std::move(out_);
  }

 private:
  static constexpr size_t kMaxFixedRecord = kMaxFixedOutputRecord;

  [[gnu::noinline]] void grow(size_t n) { out_.resize(std::max(2 * out_.size(), size_ + n)); }

  // Written are the first `size_` bytes of `out_`.
  std::vector<uint8_t> out_;
  size_t size_ = 0;
  uint32_t span_count_;
};

Error unencodable(std::string_view what, Span span) {
  return Error::at(span, "cannot encode the output: " + std::string(what));
}

// The enumerators' values are the format's codes.
uint8_t delimiter_code(Delimiter delimiter) { return static_cast<uint8_t>(delimiter); }

// Whether `token` is input leaf `index`, unchanged and at its own span.
bool is_own_input(const Token& token, uint32_t index, uint32_t span_count) {
  return !token.is_group() && token.origin == index && index < span_count && token.span == Span::input(index);
}

// Whether the fragment of input index `origin` is sent in parentheses.
bool parenthesized(const EncoderHints& hints, uint32_t origin) {
  for (uint32_t index : hints.parenthesized) {
    if (index == origin) return true;
  }
  return false;
}

}  // namespace

bool encode_output(const TokenBuffer& tokens, TokenRange output, uint32_t span_count, const EncoderHints& hints,
                   std::vector<uint8_t>& bytes, Error& error) {
  Writer out(span_count);
  // Most records are a tag, a span and an index, a fixed run as many as one:
  // one growth step for small outputs, a few for large ones.
  size_t records = output.size();
  for (const PrintedRun& run : hints.fixed_runs) records -= run.range.size() - 1;
  out.make_room(10 * records + 64);
  auto fail = [&](std::string_view what, Span span) {
    error = unencodable(what, span);
    return false;
  };
  struct Level {
    uint32_t end;
    // Positions before this one start no call-site run.
    uint32_t plain_until;
  };
  CallSiteRuns runs(tokens, output, hints.fixed_runs);
  const UnchangedGroups unchanged(tokens, span_count, output, hints.fixed_runs);
  FragmentTable fragments;
  std::string scratch;
  std::vector<Level> levels{{output.end, output.begin}};
  auto text_record = [&](std::string_view written) {
    FragmentTable::Entry fragment = fragments.intern(written);
    if (fragment.added) {
      out.tag(Tag::Text);
      return out.text(written);
    }
    out.tag(Tag::Fragment);
    out.u32(fragment.id);
    return true;
  };
  uint32_t pos = output.begin;
  for (;;) {
    while (!levels.empty() && pos >= levels.back().end) {
      levels.pop_back();
      if (!levels.empty()) out.tag(Tag::Close);
    }
    if (levels.empty()) break;
    Level& level = levels.back();
    if (pos >= level.plain_until) {
      CallSiteRuns::Run run = runs.take(pos, level.end);
      if (run.end > pos) {
        std::string_view written = runs.text(pos, run.end, scratch);
        pos = run.end;
        if (!text_record(written)) return fail("generated tokens too long", Span::call_site());
        continue;
      }
      level.plain_until = run.skip_to;
    }
    const Token& token = tokens.at(pos);
    if (!token.is_group() && token.origin != kNoOrigin) {
      if (token.origin >= span_count) return fail("origin out of range", token.span);
      // Input tokens at their own spans mostly come back in runs, such as
      // the statements of a rewritten body.
      uint32_t count = 1;
      ++pos;
      if (token.span == Span::input(token.origin)) {
        while (pos < level.end && is_own_input(tokens.at(pos), token.origin + count, span_count)) {
          ++pos;
          ++count;
        }
      }
      if (count > 1) {
        out.tag(Tag::InputRun);
        out.u32(token.origin);
        out.u32(count);
        continue;
      }
      out.tag(Tag::Input);
      if (!out.span(token.span)) return fail("span index out of range", token.span);
      out.u32(token.origin);
      continue;
    }
    switch (token.kind) {
      case TokenKind::Ident:
        out.tag(Tag::Ident);
        if (!out.span(token.span)) return fail("span index out of range", token.span);
        out.u8(token.raw ? 1 : 0);
        if (!out.text(tokens.text(token))) return fail("identifier too long", token.span);
        ++pos;
        break;
      case TokenKind::Punct:
        out.tag(Tag::Punct);
        if (!out.span(token.span)) return fail("span index out of range", token.span);
        out.u8(static_cast<uint8_t>(token.punct));
        out.u8(static_cast<uint8_t>(token.spacing));
        ++pos;
        break;
      case TokenKind::Literal:
        out.tag(Tag::Literal);
        if (!out.span(token.span)) return fail("span index out of range", token.span);
        if (!out.text(tokens.text(token))) return fail("literal too long", token.span);
        ++pos;
        break;
      case TokenKind::Group:
        // Sent back as it came, a fragment's group would still read as its
        // bare tokens: the compiler keeps a fragment's meaning only for the
        // groups inside an unchanged group, never for the group itself.
        if (token.delimiter == Delimiter::None && parenthesized(hints, token.origin)) {
          out.tag(Tag::Open);
          if (!out.span(token.span)) return fail("span index out of range", token.span);
          out.u8(delimiter_code(Delimiter::Parenthesis));
          ++pos;
          levels.push_back({token.end, pos});
          break;
        }
        if (uint32_t index = unchanged.input_index(pos); index != kNoOrigin) {
          out.tag(Tag::Same);
          out.u32(index);
          pos = token.end;
          break;
        }
        out.tag(Tag::Open);
        if (!out.span(token.span)) return fail("span index out of range", token.span);
        out.u8(delimiter_code(token.delimiter));
        ++pos;
        // Invalidates `level`; it is not used again in this iteration.
        levels.push_back({token.end, pos});
        break;
    }
  }
  bytes = std::move(out).take();
  return true;
}

}  // namespace pinfut::bridge
