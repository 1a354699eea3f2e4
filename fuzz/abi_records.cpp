#include "abi_records.h"

#include <algorithm>
#include <utility>

#include "token/chars.h"

namespace pinfut::abi {
namespace {

using bridge::Tag;

constexpr uint8_t tag_code(Tag tag) { return static_cast<uint8_t>(tag); }
constexpr uint8_t kIdent = tag_code(Tag::Ident);
constexpr uint8_t kPunct = tag_code(Tag::Punct);
constexpr uint8_t kLiteral = tag_code(Tag::Literal);
constexpr uint8_t kOpen = tag_code(Tag::Open);
constexpr uint8_t kClose = tag_code(Tag::Close);
constexpr uint8_t kInput = tag_code(Tag::Input);
constexpr uint8_t kText = tag_code(Tag::Text);
constexpr uint8_t kFragment = tag_code(Tag::Fragment);
constexpr uint8_t kSame = tag_code(Tag::Same);
constexpr uint8_t kInputRun = tag_code(Tag::InputRun);

char opening(Delim d) {
  switch (d) {
#define PINFUT_DELIMITER(Name, code, open, close) \
  case Delim::Name:                               \
    return open;
#include "bridge/records.def"
  }
  return 0;
}

char closing(Delim d) {
  switch (d) {
#define PINFUT_DELIMITER(Name, code, open, close) \
  case Delim::Name:                               \
    return close;
#include "bridge/records.def"
  }
  return 0;
}
bool is_ident_start(char c) { return is_ascii_ident_start(c); }
bool is_ident_continue(char c) { return is_ascii_ident_continue(c); }

// Identifier text the compiler's `Ident::new` takes. Non-ASCII text is left
// to the compiler: the engine generates only ASCII names.
bool valid_ident(std::string_view text, bool raw) {
  if (text.empty()) return false;
  // The cast matters where `char` is signed: a byte such as 0xC3 would otherwise be negative and
  // pass as ASCII.
  bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    if (!is_ident_start(text[0])) return false;
    if (!std::all_of(text.begin() + 1, text.end(), is_ident_continue)) return false;
  }
  if (!raw) return true;
  // Rust has no raw form of these words: `r#type` is accepted here, `r#self` is not, while plain
  // `self` has already been let through above.
  for (std::string_view refused : {"_", "self", "Self", "super", "crate"}) {
    if (text == refused) return false;
  }
  return true;
}

// A bounds-checked cursor over bytes it does not own. Strings it returns are views into those
// bytes, so the buffer has to outlive them and stay unmodified while they are in use. A failed
// `u8` or `u32` leaves the position alone; a failed `text` may already have consumed its length.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  bool done() const { return pos_ >= data_.size(); }
  size_t pos() const { return pos_; }
  bool u8(uint8_t& v) {
    if (pos_ + 1 > data_.size()) return false;
    v = data_[pos_++];
    return true;
  }
  bool u32(uint32_t& v) {
    if (pos_ + 4 > data_.size()) return false;
    v = 0;
    // Least significant byte first, whatever the host's order: the bytes 05 01 00 00 give 0x105,
    // that is 261.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool text(std::string_view& s) {
    uint32_t len = 0;
    // Compared with the bytes that remain rather than as `pos_ + len`, so a huge length cannot
    // wrap around. The subtraction cannot go below zero, as `u32` has just kept `pos_` within the
    // data.
    if (!u32(len) || len > data_.size() - pos_) return false;
    s = std::string_view(reinterpret_cast<const char*>(data_.data() + pos_), len);
    pos_ += len;
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// One record of an input buffer.
struct Record {
  uint8_t tag = 0;
  // Byte offsets of the whole record, its tag included, with `end` exclusive, so that a caller can
  // copy or cut the record unchanged.
  size_t begin = 0;
  size_t end = 0;
  uint8_t byte = 0;  // Ident: raw; Punct: the character; Open: the delimiter
  uint8_t spacing = 0;
  std::string_view text;
};

// Reads the next input record; false at the end or on a malformed one, with
// `error` set in the latter case.
bool next_input_record(Reader& r, Record& rec, std::string& error) {
  if (r.done()) return false;
  rec = Record{};
  rec.begin = r.pos();
  bool ok = r.u8(rec.tag);
  switch (rec.tag) {
    case kIdent: ok = r.u8(rec.byte) && rec.byte <= 1 && r.text(rec.text); break;
    case kPunct: ok = r.u8(rec.byte) && r.u8(rec.spacing) && bridge::is_spacing_code(rec.spacing); break;
    case kLiteral: ok = r.text(rec.text); break;
    case kOpen: ok = r.u8(rec.byte) && bridge::is_delimiter_code(rec.byte); break;
    case kClose: break;
    default: ok = false;
  }
  rec.end = r.pos();
  if (!ok) error = "malformed input record at byte " + std::to_string(rec.begin);
  return ok;
}

Event event_of(const Record& rec) {
  Event e;
  switch (rec.tag) {
    case kIdent:
      e.kind = Event::Kind::Ident;
      e.raw = rec.byte != 0;
      e.text = std::string(rec.text);
      break;
    case kPunct:
      e.kind = Event::Kind::Punct;
      e.punct = static_cast<char>(rec.byte);
      e.joint = rec.spacing == static_cast<uint8_t>(bridge::SpacingCode::Joint);
      break;
    case kLiteral:
      e.kind = Event::Kind::Literal;
      e.text = std::string(rec.text);
      break;
    case kOpen:
      e.kind = Event::Kind::Open;
      e.delimiter = static_cast<Delim>(rec.byte);
      break;
    default: e.kind = Event::Kind::Close;
  }
  return e;
}

// Appends to `input`, so that a second buffer continues the numbering of the first. `matching`
// stays parallel to `events`, while `position` has no entry for a Close. For `a ( b )` the events
// are 0 to 3, `position` is {0, 1, 2} and `matching[1]` is 3.
bool decode_one_input(std::span<const uint8_t> buffer, Input& input, std::vector<size_t>& opens, std::string& error) {
  Reader r(buffer);
  Record rec;
  // Counted per buffer: a group opened in the arguments cannot be closed by the item.
  size_t depth = 0;
  while (next_input_record(r, rec, error)) {
    Event e = event_of(rec);
    if (rec.tag == kClose) {
      if (depth == 0) {
        error = "unbalanced Close at byte " + std::to_string(rec.begin);
        return false;
      }
      --depth;
      input.events.push_back(std::move(e));
      // The Close gets its own empty entry first, to keep the two lists the same length; then the
      // entry of its opening is pointed at it.
      input.matching.push_back(kNoIndex);
      input.matching[opens.back()] = static_cast<uint32_t>(input.events.size() - 1);
      opens.pop_back();
      continue;
    }
    if (e.kind == Event::Kind::Punct && !is_punct_char(e.punct)) {
      error = "bad punctuation at byte " + std::to_string(rec.begin);
      return false;
    }
    uint32_t index = input.count();
    e.span = SpanRef::input(index);
    e.origin = index;
    // Taken before the event is appended, when the size of the list is still the position the
    // event will get.
    input.position.push_back(static_cast<uint32_t>(input.events.size()));
    if (e.kind == Event::Kind::Open) {
      ++depth;
      opens.push_back(input.events.size());
    }
    input.events.push_back(std::move(e));
    input.matching.push_back(kNoIndex);
  }
  // The loop stops in the same way at the end and at a bad record; only the message tells them
  // apart, which is why `error` must be empty on entry.
  if (!error.empty()) return false;
  if (depth != 0) {
    error = "unclosed group";
    return false;
  }
  return true;
}

// Tokens of a Text record, in the restricted language it may use.
bool tokenize_text(std::string_view text, std::vector<Event>& out, std::string& error) {
  std::vector<Delim> open;
  auto fail = [&](std::string what, size_t at) {
    error = "Text record: " + what + " at character " + std::to_string(at) + " of \"" + std::string(text) + "\"";
    return false;
  };
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (is_ident_start(c)) {
      size_t start = i;
      while (i < text.size() && is_ident_continue(text[i])) ++i;
      // The compiler reads `r#x`, `b'x'` and `x#` (a reserved prefix) as one
      // token or an error.
      if (i < text.size() && (text[i] == '#' || text[i] == '\'' || text[i] == '"')) {
        return fail("identifier directly before a prefix character", i);
      }
      Event e;
      e.kind = Event::Kind::Ident;
      e.text = std::string(text.substr(start, i - start));
      out.push_back(std::move(e));
      continue;
    }
    if (c == '\'') {
      if (i + 1 >= text.size() || !is_ident_start(text[i + 1])) return fail("`'` not starting a lifetime", i);
      Event quote;
      quote.punct = '\'';
      quote.joint = true;
      out.push_back(quote);
      ++i;
      continue;
    }
    if (is_punct_char(c)) {
      if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
        return fail("a comment", i);
      }
      Event e;
      e.punct = c;
      // A lifetime is no operator's continuation.
      e.joint = i + 1 < text.size() && is_punct_char(text[i + 1]) && text[i + 1] != '\'';
      out.push_back(e);
      ++i;
      continue;
    }
    Delim d = Delim::None;
    bool opens = false;
    for (Delim candidate : {Delim::Parenthesis, Delim::Brace, Delim::Bracket}) {
      if (c == opening(candidate) || c == closing(candidate)) {
        d = candidate;
        opens = c == opening(candidate);
      }
    }
    if (d == Delim::None) return fail("a character outside identifiers, punctuation, lifetimes and groups", i);
    Event e;
    if (opens) {
      e.kind = Event::Kind::Open;
      e.delimiter = d;
      open.push_back(d);
    } else {
      if (open.empty() || open.back() != d) return fail("unbalanced delimiter", i);
      open.pop_back();
      e.kind = Event::Kind::Close;
    }
    out.push_back(std::move(e));
    ++i;
  }
  if (!open.empty()) return fail("unclosed delimiter", text.size());
  return true;
}

bool read_span(Reader& r, const Input& input, SpanRef& span) {
  uint8_t b = 0;
  if (!r.u8(b)) return false;
  span = SpanRef{};
  uint8_t location = bridge::span_location_of(b);
  uint8_t resolution = bridge::span_resolution_of(b);
  int indices = bridge::span_indices(location);
  if (!bridge::is_span_resolution_code(resolution) || indices < 0) return false;
  span.location = static_cast<Location>(location);
  span.resolution = static_cast<Resolution>(resolution);
  if (indices >= 1 && !(r.u32(span.first) && span.first < input.count())) return false;
  if (indices >= 2 && !(r.u32(span.last) && span.last < input.count())) return false;
  return true;
}

}  // namespace

// Takes a position in `events`, not an input index. For an event that is not a group's opening the
// result is `kNoIndex`.
size_t Input::close_of(size_t pos) const { return matching[pos]; }

bool decode_input(std::span<const uint8_t> args, std::span<const uint8_t> item, Input& input, std::string& error) {
  input = Input{};
  std::vector<size_t> opens;
  if (!decode_one_input(args, input, opens, error)) {
    error = "arguments: " + error;
    return false;
  }
  // Counts events, closings included, so it can be larger than the index of the item's first
  // token.
  input.item_start = input.events.size();
  if (!decode_one_input(item, input, opens, error)) {
    error = "item: " + error;
    return false;
  }
  return true;
}

bool decode_output(std::span<const uint8_t> buffer, const Input& input, std::vector<Event>& out, std::string& error) {
  out.clear();
  Reader r(buffer);
  std::vector<std::vector<Event>> texts;
  size_t depth = 0;
  while (!r.done()) {
    size_t at = r.pos();
    auto fail = [&](const std::string& what) {
      error = what + " (record at byte " + std::to_string(at) + ")";
      return false;
    };
    uint8_t tag = 0;
    r.u8(tag);
    Event e;
    switch (tag) {
      case kIdent: {
        uint8_t raw = 0;
        std::string_view text;
        if (!read_span(r, input, e.span) || !r.u8(raw) || raw > 1 || !r.text(text)) return fail("malformed Ident");
        if (!valid_ident(text, raw != 0)) return fail("identifier the compiler refuses: " + std::string(text));
        e.kind = Event::Kind::Ident;
        e.raw = raw != 0;
        e.text = std::string(text);
        out.push_back(std::move(e));
        break;
      }
      case kPunct: {
        uint8_t ch = 0;
        uint8_t spacing = 0;
        if (!read_span(r, input, e.span) || !r.u8(ch) || !r.u8(spacing) || !bridge::is_spacing_code(spacing)) return fail("malformed Punct");
        if (!is_punct_char(static_cast<char>(ch))) return fail("punctuation the compiler refuses");
        e.punct = static_cast<char>(ch);
        e.joint = spacing == static_cast<uint8_t>(bridge::SpacingCode::Joint);
        out.push_back(std::move(e));
        break;
      }
      case kLiteral: {
        std::string_view text;
        if (!read_span(r, input, e.span) || !r.text(text) || text.empty()) return fail("malformed Literal");
        e.kind = Event::Kind::Literal;
        e.text = std::string(text);
        out.push_back(std::move(e));
        break;
      }
      case kOpen: {
        uint8_t d = 0;
        if (!read_span(r, input, e.span) || !r.u8(d) || !bridge::is_delimiter_code(d)) return fail("malformed Open");
        e.kind = Event::Kind::Open;
        e.delimiter = static_cast<Delim>(d);
        ++depth;
        out.push_back(std::move(e));
        break;
      }
      case kClose:
        if (depth == 0) return fail("unbalanced Close");
        --depth;
        e.kind = Event::Kind::Close;
        out.push_back(std::move(e));
        break;
      case kInput: {
        uint32_t index = 0;
        if (!read_span(r, input, e.span) || !r.u32(index) || index >= input.count()) return fail("malformed Input");
        if (input.token(index).kind == Event::Kind::Open) return fail("Input record names a group");
        Event copy = input.token(index);
        copy.span = e.span;
        out.push_back(std::move(copy));
        break;
      }
      case kText: {
        std::string_view text;
        if (!r.text(text)) return fail("malformed Text");
        std::vector<Event> tokens;
        if (!tokenize_text(text, tokens, error)) return fail(error);
        out.insert(out.end(), tokens.begin(), tokens.end());
        texts.push_back(std::move(tokens));
        break;
      }
      case kFragment: {
        uint32_t id = 0;
        if (!r.u32(id) || id >= texts.size()) return fail("Fragment names no earlier Text");
        out.insert(out.end(), texts[id].begin(), texts[id].end());
        break;
      }
      case kSame: {
        uint32_t index = 0;
        if (!r.u32(index) || index >= input.count()) return fail("malformed Same");
        size_t begin = input.position[index];
        if (input.events[begin].kind != Event::Kind::Open) return fail("Same record names a leaf");
        size_t end = input.close_of(begin) + 1;
        out.insert(out.end(), input.events.begin() + static_cast<std::ptrdiff_t>(begin),
                   input.events.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
      case kInputRun: {
        uint32_t first = 0;
        uint32_t count = 0;
        if (!r.u32(first) || !r.u32(count) || count == 0 || first >= input.count() || count > input.count() - first) {
          return fail("malformed InputRun");
        }
        for (uint32_t i = first; i < first + count; ++i) {
          if (input.token(i).kind == Event::Kind::Open) return fail("InputRun record covers a group");
          out.push_back(input.token(i));
        }
        break;
      }
      default: return fail("unknown record tag " + std::to_string(tag));
    }
  }
  if (depth != 0) {
    error = "unclosed group in the output";
    return false;
  }
  return true;
}

// A Close has neither span nor origin, so the opening speaks for its group. Openings are compared
// by span and not by origin, because one written as an Open record has no origin.
bool same_as_input(const Event& out, const Event& in) {
  if (out.kind != in.kind) return false;
  switch (in.kind) {
    case Event::Kind::Close: return true;
    // An invisible group may come back as parentheses: the compiler reads
    // through invisible groups in a macro's output, so the engine writes the
    // ones whose grouping carries meaning (`«a + b» * c`) as parentheses.
    case Event::Kind::Open:
      return (out.delimiter == in.delimiter || (in.delimiter == Delim::None && out.delimiter == Delim::Parenthesis)) &&
             out.span == in.span;
    case Event::Kind::Ident:
    case Event::Kind::Punct:
    case Event::Kind::Literal: return out.origin == in.origin && out.span == in.span;
  }
  return false;
}

// Looks one record ahead, since a marker counts only when a parenthesis follows. Marker and
// parenthesis become one Open record, and the group's own Close is kept, as it names no delimiter.
// Indices are those of the rewritten buffer: in `a __pinfut_spliced(x)` the group is index 1.
std::vector<uint32_t> apply_fragment_markers(std::vector<uint8_t>& buffer) {
  std::vector<uint32_t> spliced;
  std::vector<uint8_t> out;
  out.reserve(buffer.size());
  Reader r(buffer);
  Record rec;
  Record next;
  std::string error;
  uint32_t index = 0;
  bool have_next = next_input_record(r, next, error);
  while (have_next) {
    rec = next;
    have_next = next_input_record(r, next, error);
    bool marker = rec.tag == kIdent && rec.byte == 0 && (rec.text == kFragmentMarker || rec.text == kSplicedMarker);
    if (marker && have_next && next.tag == kOpen && next.byte == 0) {
      if (rec.text == kSplicedMarker) spliced.push_back(index);
      out.push_back(kOpen);
      out.push_back(static_cast<uint8_t>(Delim::None));
      ++index;
      // Drops the parenthesis just replaced. The record after it becomes `next`, so a marker
      // directly inside the group is still recognised.
      have_next = next_input_record(r, next, error);
      continue;
    }
    out.insert(out.end(), buffer.begin() + static_cast<std::ptrdiff_t>(rec.begin),
               buffer.begin() + static_cast<std::ptrdiff_t>(rec.end));
    if (rec.tag != kClose) ++index;
  }
  // Replaced only now, because the reader and the text of the records point into the old bytes.
  buffer = std::move(out);
  return spliced;
}

// Writes the input layout, which has no span; an Open record of an output would need one after the
// tag.
void put_open(std::vector<uint8_t>& buffer, Delim delimiter) {
  buffer.push_back(kOpen);
  buffer.push_back(static_cast<uint8_t>(delimiter));
}

void put_close(std::vector<uint8_t>& buffer) { buffer.push_back(kClose); }

std::string render(std::span<const Event> events, bool markers) {
  std::string out;
  std::vector<Delim> open;
  const Event* previous = nullptr;
  for (const Event& e : events) {
    // No space between joint punctuation and more punctuation, or between a joint `'` and its
    // name. A `-` that is not joint before `>` is written `- >`, which keeps it from lexing as an
    // arrow.
    bool glued = previous != nullptr && previous->kind == Event::Kind::Punct && previous->joint &&
                 (e.kind == Event::Kind::Punct || (previous->punct == '\'' && e.kind == Event::Kind::Ident));
    if (previous != nullptr && !glued) out += ' ';
    switch (e.kind) {
      case Event::Kind::Ident:
        if (e.raw) out += "r#";
        out += e.text;
        break;
      case Event::Kind::Punct: out += e.punct; break;
      case Event::Kind::Literal: out += e.text; break;
      case Event::Kind::Open:
        if (e.delimiter == Delim::None) {
          if (markers) out += kFragmentMarker;
          out += '(';
        } else {
          out += opening(e.delimiter);
        }
        open.push_back(e.delimiter);
        break;
      case Event::Kind::Close:
        // A Close event does not know its delimiter, so the stack supplies it. With nothing open,
        // as for a slice that starts inside a group, a `)` is written.
        out += open.empty() ? ')' : (open.back() == Delim::None ? ')' : closing(open.back()));
        if (!open.empty()) open.pop_back();
        break;
    }
    previous = &e;
  }
  return out;
}

std::string spaced(std::span<const Event> events) {
  std::string out;
  std::vector<Delim> open;
  const Event* previous = nullptr;
  // Only written words update `previous`, so the edge of an invisible group does not separate
  // joint punctuation. Unlike `render`, a `'` is never attached to punctuation before it, and
  // attaches to its name whether or not it is joint.
  auto word = [&](const Event& e, std::string_view w) {
    bool glued = previous != nullptr && previous->kind == Event::Kind::Punct &&
                 (previous->punct == '\'' ? e.kind == Event::Kind::Ident
                                          : previous->joint && e.kind == Event::Kind::Punct && e.punct != '\'');
    if (!out.empty() && !glued) out += ' ';
    out += w;
    previous = &e;
  };
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::Kind::Ident: word(e, e.raw ? "r#" + e.text : e.text); break;
      case Event::Kind::Punct: word(e, std::string(1, e.punct)); break;
      case Event::Kind::Literal: word(e, e.text); break;
      case Event::Kind::Open:
        // Pushed for invisible groups too, so that their Close pops the right entry and writes
        // nothing.
        open.push_back(e.delimiter);
        if (e.delimiter != Delim::None) word(e, std::string(1, opening(e.delimiter)));
        break;
      case Event::Kind::Close:
        if (!open.empty() && open.back() != Delim::None) word(e, std::string(1, closing(open.back())));
        if (!open.empty()) open.pop_back();
        break;
    }
  }
  return out;
}

std::optional<std::string> compile_error_message(std::span<const Event> events) {
  // The ten events are `:` `:` `core` `:` `:` `compile_error` `!` `{`, the literal and `}`, which
  // puts the name at 5, the brace at 7 and the message at 8. The size is tested first so that
  // these indices exist.
  if (events.size() != 10 || !events[5].is_ident("compile_error") || events[7].kind != Event::Kind::Open ||
      events[7].delimiter != Delim::Brace || events[8].kind != Event::Kind::Literal) {
    return std::nullopt;
  }
  // The literal as it stands in the source, with its quotes and escapes.
  return events[8].text;
}

std::vector<Range> top_level_items(std::span<const uint8_t> buffer) {
  // The top-level token trees first: (begin, end, first record).
  struct Tree {
    size_t begin;
    size_t end;
    Record head;
  };
  std::vector<Tree> trees;
  Reader r(buffer);
  Record rec;
  std::string error;
  size_t depth = 0;
  Record head;
  size_t begin = 0;
  while (next_input_record(r, rec, error)) {
    if (depth == 0) {
      head = rec;
      begin = rec.begin;
    }
    if (rec.tag == kOpen) ++depth;
    if (rec.tag == kClose) {
      if (depth == 0) break;
      --depth;
    }
    // Reached at depth 0 by a leaf or by the Close of an outermost group, so a group is one tree
    // from its Open to its Close.
    if (depth == 0) trees.push_back({begin, rec.end, head});
  }
  std::vector<Range> items;
  // The first tree of the current item. `struct A; fn f() {}` has seven trees, which are split
  // into 0 to 2 and 3 to 6.
  size_t start = 0;
  for (size_t i = 0; i < trees.size(); ++i) {
    const Record& h = trees[i].head;
    bool ends = h.tag == kPunct && h.byte == ';';
    if (h.tag == kOpen && h.byte == static_cast<uint8_t>(Delim::Brace)) {
      ends = true;
      // Keeps the `;` of `const X: T = T {};` with its item; otherwise it would become an item of
      // its own.
      if (i + 1 < trees.size() && trees[i + 1].head.tag == kPunct && trees[i + 1].head.byte == ';') ++i;
    }
    // `#![...]`: the inner attribute alone.
    if (h.tag == kOpen && h.byte == static_cast<uint8_t>(Delim::Bracket) && i == start + 2 &&
        trees[start].head.tag == kPunct && trees[start].head.byte == '#' && trees[start + 1].head.tag == kPunct &&
        trees[start + 1].head.byte == '!') {
      ends = true;
    }
    // The last tree closes an item even without a terminator, so no trailing tokens are lost. An
    // outer attribute `#[...]` does not end one and stays with what follows it.
    if (ends || i + 1 == trees.size()) {
      items.push_back({trees[start].begin, trees[i].end});
      start = i + 1;
    }
  }
  return items;
}

// A group counts once, through its opening: `f(x)` gives 3. Counting stops at a malformed record
// without reporting it.
size_t count_tokens(std::span<const uint8_t> buffer) {
  Reader r(buffer);
  Record rec;
  std::string error;
  size_t count = 0;
  while (next_input_record(r, rec, error)) count += rec.tag != kClose;
  return count;
}

}  // namespace pinfut::abi
