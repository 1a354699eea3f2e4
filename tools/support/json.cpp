/*
 * Reads JSON text in a single forward pass by recursive descent. `parse` makes a `Reader`, whose
 * `document` reads one value and then requires the end of the input; `read_value` picks a reader
 * by the first character, and objects and arrays come back to it one level deeper. The reading
 * methods share the position `pos_`. A failure is recorded through `fail` and passed up as `false`
 * without further reading, so the caller of `parse` gets the first error met. The `Value`
 * accessors at the top search the finished tree.
 */
#include "support/json.h"

#include <cstdint>
#include <optional>

namespace pinfut::tools::json {

// A linear search that stops at the first match. The pointer leads into this value's own storage,
// so it is good only while the value lives and its members are not changed.
const Value* Value::get(std::string_view key) const {
  const Object* members = object();
  if (members == nullptr) return nullptr;
  for (const auto& [name, value] : *members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A missing member, one that is no string and an empty string all give the same empty result; use
// `get` to tell them apart. The view refers to the member's text and must not outlive it.
std::string_view Value::get_string(std::string_view key) const {
  const Value* member = get(key);
  const std::string* text = member != nullptr ? member->string() : nullptr;
  return text != nullptr ? std::string_view(*text) : std::string_view();
}

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate, which `read_escape` ensures. For
// example 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the UTF-8 sequence starting at `s[i]`, or 0 if invalid.
size_t utf8_length(std::string_view s, size_t i) {
  // `char` may be signed; without the cast, bytes from 0x80 up could turn negative and pass for
  // ASCII in the comparisons below.
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  // The gaps are deliberate: 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start
  // overlong forms, and leads from 0xF5 lie past U+10FFFF. All of them get 0.
  size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  // Refusing a sequence cut off by the end of the text here is what lets the code below read `i +
  // 1` and onwards without a bounds check.
  if (length == 0 || i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
  if ((lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xED && byte(i + 1) >= 0xA0) ||
      (lead == 0xF0 && byte(i + 1) < 0x90) || (lead == 0xF4 && byte(i + 1) >= 0x90)) {
    // ED A0 80, for instance, has well-formed continuation bytes but would decode to U+D800.
    return 0;
  }
  return length;
}

// Reads one document and is then used up, since `pos_` is not reset. It keeps a view, so the text
// must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::variant<Value, ParseError> document() {
    Value value;
    // Each path on which `read_value` returns false has gone through `fail`, so `error_` is set
    // here.
    if (!read_value(value, 0)) return *error_;
    skip_space();
    // This is also what refuses `01`: the number ends after the `0`, leaving `pos_` at 1 of 2.
    if (pos_ != text_.size()) return ParseError{pos_, "unexpected text after the value"};
    return value;
  }

 private:
  // Returns false so that callers can write `return fail(...)`. The offset is `pos_` at this
  // moment, so a caller that wants another place reported must move `pos_` first.
  bool fail(std::string message) {
    error_ = ParseError{pos_, std::move(message)};
    return false;
  }

  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // `substr` shortens the piece near the end of the text, so `nul` compares unequal instead of
    // being read past its end.
    if (text_.substr(pos_, word.size()) != word) return fail("unexpected character");
    pos_ += word.size();
    return true;
  }

  bool read_value(Value& out, size_t depth) {
    // The outermost value has depth 0, so depths 0 to 511 are accepted. Scalars count as well: a
    // number inside 512 arrays is at depth 512 and is refused.
    if (depth >= kMaxDepth) return fail("nested too deeply");
    skip_space();
    if (pos_ == text_.size()) return fail("unexpected end of input");
    switch (text_[pos_]) {
      case '{':
        return read_object(out, depth);
      case '[':
        return read_array(out, depth);
      case '"': {
        std::string s;
        if (!read_string(s)) return false;
        out.data = std::move(s);
        return true;
      }
      case 't':
        // `out` is set before the word is checked. On failure it holds a value that means nothing,
        // which the callers drop.
        out.data = true;
        return literal("true");
      case 'f':
        out.data = false;
        return literal("false");
      case 'n':
        out.data = Null{};
        return literal("null");
      default:
        // Anything else must be a number. A stray character, such as the `]` in `[1,]`, gets its
        // "unexpected character" from there.
        return read_number(out);
    }
  }

  // Called with `pos_` on the `{`; leaves it just past the matching `}` on success.
  bool read_object(Value& out, size_t depth) {
    Object members;
    ++pos_;
    skip_space();
    // The empty object is taken apart from the loop, because the loop insists on a name after each
    // comma and so refuses `{"a": 1,}`.
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      out.data = std::move(members);
      return true;
    }
    while (true) {
      skip_space();
      std::string key;
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a member name");
      if (!read_string(key)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected `:`");
      ++pos_;
      Value value;
      if (!read_value(value, depth + 1)) return false;
      members.push_back(Member{std::move(key), std::move(value)});
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        out.data = std::move(members);
        return true;
      }
      return fail("expected `,` or `}`");
    }
  }

  bool read_array(Value& out, size_t depth) {
    Array items;
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      out.data = std::move(items);
      return true;
    }
    while (true) {
      Value item;
      // An item is required after each comma, which rules out a trailing one.
      if (!read_value(item, depth + 1)) return false;
      items.push_back(std::move(item));
      skip_space();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        out.data = std::move(items);
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }

  // Four hexadecimal digits as a number, or nothing, with `pos_` unmoved and no error recorded:
  // the caller chooses the message.
  std::optional<uint32_t> hex4() {
    if (pos_ + 4 > text_.size()) return std::nullopt;
    uint32_t code = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text_[pos_ + k];
      uint32_t digit = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                              : 16;
      // 16 marks a character that is no digit, as real digits end at 15.
      if (digit == 16) return std::nullopt;
      // `00e9` goes 0, 0, 14 and then 14 * 16 + 9 = 233.
      code = code * 16 + digit;
    }
    pos_ += 4;
    return code;
  }

  // Called with `pos_` just past the backslash; appends the decoded character to `out`.
  bool read_escape(std::string& out) {
    if (pos_ >= text_.size()) return fail("unterminated string");
    char c = text_[pos_++];
    switch (c) {
      case '"': case '\\': case '/':
        out += c;
        return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default:
        return fail("unknown escape");
    }
    std::optional<uint32_t> code = hex4();
    if (!code) return fail("expected four hexadecimal digits");
    if (*code >= 0xD800 && *code < 0xDC00) {
      std::optional<uint32_t> low;
      if (text_.substr(pos_, 2) == "\\u") {
        pos_ += 2;
        low = hex4();
      }
      // One message for three cases: no second escape, bad digits in it, or a value that is no low
      // surrogate.
      if (!low || *low < 0xDC00 || *low >= 0xE000) return fail("unpaired surrogate");
      *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    } else if (*code >= 0xDC00 && *code < 0xE000) {
      return fail("unpaired surrogate");
    }
    append_utf8(out, *code);
    return true;
  }

  // Called with `pos_` on the opening quote and an empty `out`, which it appends to; ends just
  // past the closing quote.
  bool read_string(std::string& out) {
    ++pos_;
    while (true) {
      if (pos_ >= text_.size()) return fail("unterminated string");
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        ++pos_;
        if (!read_escape(out)) return false;
        continue;
      }
      // The cast keeps bytes of multi-byte characters, negative where `char` is signed, from
      // counting as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in string");
      // Copies whole sequences. Quotes and backslashes cannot hide inside one, as its later bytes
      // are all 0x80 or above.
      size_t length = utf8_length(text_, pos_);
      if (length == 0) return fail("invalid UTF-8");
      out.append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  // Checks the JSON grammar without computing a value. In `-0.5e+3` the sign, the `0`, `.5` and
  // `e+3` are passed in turn, and the text is stored as written.
  bool read_number(Value& out) {
    size_t begin = pos_;
    auto digits = [&] {
      size_t start = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - start;
    };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    // A leading `0` is the whole integer part; digits after it are left unread.
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (digits() == 0) {
      // Back to the start, so that a lone `-` is reported at the sign.
      pos_ = begin;
      return fail("unexpected character");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return fail("expected digits after `.`");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail("expected digits in the exponent");
    }
    out.data = Number{std::string(text_.substr(begin, pos_ - begin))};
    return true;
  }

  std::string_view text_;
  // Never exceeds `text_.size()`; `substr` would throw if it did.
  size_t pos_ = 0;
  std::optional<ParseError> error_;
};

}  // namespace

// The tree holds its own copies of strings and numbers, so `text` need not outlive the result.
std::variant<Value, ParseError> parse(std::string_view text) { return Reader(text).document(); }

}  // namespace pinfut::tools::json
