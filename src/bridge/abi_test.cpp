#include "bridge/abi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/codec.h"

namespace pinfut::bridge {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes buffers the way the Rust layer does (input) or the engine should
// (output), so that expectations read as token sequences.
class BufferBuilder {
 public:
  // Input form, without a span: the reader derives the span index from the record's place in the
  // buffer. ident_at is the output form, with the span between the tag and the raw flag.
  BufferBuilder& ident(std::string_view text, bool raw = false) {
    tag(Tag::Ident);
    u8(raw ? 1 : 0);
    str(text);
    return *this;
  }
  BufferBuilder& punct(char ch, bool joint = false) {
    tag(Tag::Punct);
    u8(static_cast<uint8_t>(ch));
    u8(joint ? 1 : 0);
    return *this;
  }
  BufferBuilder& literal(std::string_view text) {
    tag(Tag::Literal);
    str(text);
    return *this;
  }
  // The delimiter is the wire number, not the enum: 0 parenthesis, 1 brace, 2 bracket, 3 none.
  BufferBuilder& open(uint8_t delimiter) {
    tag(Tag::Open);
    u8(delimiter);
    return *this;
  }
  BufferBuilder& close() {
    tag(Tag::Close);
    return *this;
  }
  // Output records: an input token at its own span, a group at an input span.
  BufferBuilder& input(uint32_t index) {
    tag(Tag::Input);
    // Span byte 2 is resolution 0 (own) and location 2 (input), so an index must follow. The first
    // u32 completes the span and the second names the token; they are equal because the token
    // stands at its own span.
    u8(2);
    u32(index);
    u32(index);
    return *this;
  }
  BufferBuilder& input_at_call_site(uint32_t index) {
    tag(Tag::Input);
    // The call-site span is this one byte with no index after it, so the u32 that follows is
    // already the token's index.
    u8(0x00);
    u32(index);
    return *this;
  }
  BufferBuilder& input_run(uint32_t first, uint32_t count) {
    // No span is written: each token of the run stands at its own.
    tag(Tag::InputRun);
    u32(first);
    u32(count);
    return *this;
  }
  BufferBuilder& ident_at(uint32_t index, std::string_view text) {
    tag(Tag::Ident);
    u8(2);
    u32(index);
    u8(0);
    str(text);
    return *this;
  }
  BufferBuilder& same(uint32_t index) {
    tag(Tag::Same);
    u32(index);
    return *this;
  }
  BufferBuilder& open_at(uint32_t index, uint8_t delimiter) {
    tag(Tag::Open);
    u8(2);
    u32(index);
    u8(delimiter);
    return *this;
  }
  BufferBuilder& raw_bytes(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  BufferBuilder& u8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  BufferBuilder& u32(uint32_t value) {
    // Lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
  }
  // Returns a copy, so a builder can be read more than once and extended in between.
  Bytes bytes() const { return bytes_; }

 private:
  void tag(Tag tag) { bytes_.push_back(static_cast<uint8_t>(tag)); }
  void str(std::string_view text) {
    // The length counts bytes, not characters, and precedes the text; there is no terminator.
    u32(static_cast<uint32_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  Bytes bytes_;
};

// The initial status of -1 is one that pinfut_expand does not return: its results are 0, 1 and 2.
struct Expansion {
  int status = -1;
  Bytes output;
};

// Empty vectors may pass a null pointer here, which the ABI accepts as long as the length is 0.
Expansion expand(const Bytes& args, const Bytes& item) {
  PinfutBuffer out{nullptr, 0};
  Expansion result;
  result.status = pinfut_expand(args.data(), args.size(), item.data(), item.size(), &out);
  // The bytes must be copied before pinfut_free releases them. On a nonzero status they are the
  // message rather than records.
  if (out.data != nullptr) result.output.assign(out.data, out.data + out.len);
  pinfut_free(out);
  return result;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Input buffers decoded one after the other into one token buffer, as the C
// ABI decodes the arguments and then the item.
struct Decoded {
  // Shared by all add calls, which is what makes the indices of a second buffer go on from the
  // first.
  TokenBuffer tokens;
  Error error;

  // Appends the tokens of `buffer`; false when it is malformed.
  bool add(std::span<const uint8_t> buffer, TokenRange& range) { return decode_input(buffer, tokens, range, error); }
  bool add(std::span<const uint8_t> buffer) {
    TokenRange ignored;
    return add(buffer, ignored);
  }
  // Decoding makes one token for every record but Close, so right after it the token count is also
  // the number of input spans.
  uint32_t span_count() const { return static_cast<uint32_t>(tokens.size()); }
};

// `n` input tokens, identifiers `x` at their own spans: what the encoder
// may hand back.
void add_inputs(TokenBuffer& tokens, uint32_t n) {
  // Called on an empty buffer, this makes position, span index and origin agree, so TokenId{4} is
  // also input 4.
  for (uint32_t i = 0; i < n; ++i) tokens.add_ident("x", Span::input(i), false, i);
}

// The output buffer for `output`, a range of `tokens`.
Bytes encoded(const TokenBuffer& tokens, TokenRange output, uint32_t span_count, std::string* message = nullptr) {
  Bytes bytes;
  Error error;
  bool ok = encode_output(tokens, output, span_count, {}, bytes, error);
  if (message != nullptr) *message = ok ? "" : error.message;
  EXPECT_TRUE(ok || message != nullptr) << error.message;
  return bytes;
}

// The tokens `build` appends to `tokens`, as a range.
template <class Build>
TokenRange appended(TokenBuffer& tokens, Build build) {
  // Has to be read before build runs; the range is half-open, from the old size to the new one.
  auto begin = static_cast<uint32_t>(tokens.size());
  build();
  return {begin, static_cast<uint32_t>(tokens.size())};
}

// `#[doc = "x"] trait r#T { fn f(&self) -> u8 { 'a' } }`, with `?Send` as
// the arguments.
Bytes sample_args() { return BufferBuilder().punct('?').ident("Send").bytes(); }
// Decoded after sample_args, these tokens have the indices 2 to 19: the attribute's bracket is 3,
// `trait` 7, the trait's brace 9, the parameter list 12, `self` 14 and the method body 18. Closes
// take no index, so the groups' ends do not shift the count.
Bytes sample_item() {
  return BufferBuilder()
      .punct('#')
      .open(2)
      .ident("doc")
      .punct('=')
      .literal("\"x\"")
      .close()
      .ident("trait")
      .ident("T", /*raw=*/true)
      .open(1)
      .ident("fn")
      .ident("f")
      .open(0)
      .punct('&')
      .ident("self")
      .close()
      .punct('-', /*joint=*/true)
      .punct('>')
      .ident("u8")
      .open(1)
      .literal("'a'")
      .close()
      .close()
      .bytes();
}

TEST(Abi, UnchangedTokensComeBackAsInputRecords) {
  Decoded decoded;
  TokenRange args, item;
  ASSERT_TRUE(decoded.add(sample_args(), args) && decoded.add(sample_item(), item)) << decoded.error.message;
  EXPECT_EQ(decoded.span_count(), 20u);
  TokenBuffer& tokens = decoded.tokens;

  // The argument tokens take indices 0 and 1, so the item starts at 2. Every
  // leaf comes back as an Input record of its own index, or in a run with
  // the leaves after it; a group as it came as a Same record.
  BufferBuilder unchanged;
  unchanged.input(2).same(3).input_run(7, 2).same(9);
  EXPECT_EQ(encoded(tokens, item, decoded.span_count()), unchanged.bytes());

  // With `self` renamed, the groups around it are rebuilt at their input
  // spans, and the runs inside them stop at the renamed token.
  TokenRange renamed = tokens.add_copies(tokens, item);
  // The copy keeps the item's layout. The item begins at index 2 and `self` has index 14, hence
  // the offset 12.
  tokens.set_text(TokenId{renamed.begin + 12}, "__self");
  BufferBuilder expected;
  expected.input(2).same(3);
  // `trait` and `r#T` form a run of two, which ends there because the next token, group 9, has to
  // be opened and written piece by piece.
  expected.input_run(7, 2);
  expected.open_at(9, 1).input_run(10, 2);
  // The renamed token keeps input span 14 but no longer has the input's text, so it is expected as
  // a full Ident record. `&` is left as a run of one, which is written as Input.
  expected.open_at(12, 0).input(13).ident_at(14, "__self").close();
  expected.input_run(15, 3);
  // Nothing inside the body changed, so it still goes back whole although the brace around it is
  // rebuilt.
  expected.same(18);
  expected.close();
  EXPECT_EQ(encoded(tokens, renamed, decoded.span_count()), expected.bytes());
}

// Walks an output buffer as the Rust layer does and says what it would
// refuse: unknown tags, truncation, indices past `span_count`, unbalanced
// groups. Empty when the buffer is well formed.
std::string output_problem(const Bytes& out, uint32_t span_count) {
  size_t pos = 0;
  auto take = [&](size_t n) {
    bool ok = out.size() - pos >= n;
    // A read past the end parks pos one beyond the buffer, a position that the check after the
    // switch refuses.
    pos = ok ? pos + n : out.size() + 1;
    return ok;
  };
  // The result is 64 bits wide so that UINT64_MAX can stand for a failed read: no encoded value
  // equals it, and it is below no span_count.
  auto u32 = [&]() -> uint64_t {
    if (!take(4)) return UINT64_MAX;
    return uint64_t{out[pos - 4]} | uint64_t{out[pos - 3]} << 8 | uint64_t{out[pos - 2]} << 16 |
           uint64_t{out[pos - 1]} << 24;
  };
  auto index = [&]() { return u32() < span_count; };
  auto span = [&]() {
    if (!take(1)) return false;
    uint8_t s = out[pos - 1];
    // The high four bits are the resolution, at most 2, and the low four the location, at most 3.
    // 0x23 is thus resolution 2 at a join, with two indices to follow.
    if ((s >> 4) > 2 || (s & 15) > 3) return false;
    if ((s & 15) == 2) return index();
    if ((s & 15) == 3) return index() && index();
    return true;
  };
  int depth = 0;
  uint64_t fragments = 0;
  while (pos < out.size()) {
    size_t at = pos;
    auto tag = static_cast<Tag>(out[pos++]);
    bool ok = true;
    switch (tag) {
      case Tag::Ident:
        // After a failed length read pos is already size + 1. The cap keeps the addition in take
        // from wrapping: with 64-bit sizes, adding an uncapped UINT64_MAX would bring pos back to
        // size and the truncated record would pass.
        ok = span() && take(1) && take(static_cast<size_t>(std::min<uint64_t>(u32(), SIZE_MAX / 2)));
        break;
      case Tag::Punct:
        ok = span() && take(2);
        break;
      case Tag::Literal:
        ok = span() && take(static_cast<size_t>(std::min<uint64_t>(u32(), SIZE_MAX / 2)));
        break;
      case Tag::Open:
        ok = span() && take(1);
        ++depth;
        break;
      case Tag::Close:
        // A Close with no group open takes depth to -1 and is refused at once, so a later Open
        // cannot make up for it.
        ok = --depth >= 0;
        break;
      case Tag::Input:
        ok = span() && index();
        break;
      case Tag::Text:
        ok = take(static_cast<size_t>(std::min<uint64_t>(u32(), SIZE_MAX / 2)));
        // Counted after its own record, so a Fragment can name only Text records that precede it:
        // after two of them, ids 0 and 1 are valid.
        ++fragments;
        break;
      case Tag::Fragment:
        ok = u32() < fragments;
        break;
      case Tag::Same:
        ok = index();
        break;
      case Tag::InputRun: {
        uint64_t first = u32();
        uint64_t count = u32();
        ok = count > 0 && first + count <= span_count;
        break;
      }
      default:
        ok = false;
    }
    // Reports the offset of the record's tag, saved before the reads moved pos.
    if (!ok || pos > out.size()) return "bad record at byte " + std::to_string(at);
  }
  // Negative depths were refused in the loop, so what is left to catch here is a group still open
  // at the end.
  return depth == 0 ? "" : "unbalanced groups";
}

TEST(Abi, EveryAnswerIsAWellFormedOutputBuffer) {
  // Whatever the engine makes of them, valid buffers give status 0 and an
  // output the Rust layer can rebuild: an expansion and compile errors alike.
  struct Case {
    const char* name;
    Bytes args;
    Bytes item;
  };
  const Case cases[] = {
      {.name = "trait", .args = sample_args(), .item = sample_item()},
      {.name = "no arguments", .args = {}, .item = sample_item()},
      {.name = "bad arguments", .args = BufferBuilder().ident("Sync").bytes(), .item = sample_item()},
      {.name = "not an item", .args = {}, .item = BufferBuilder().literal("1").open(3).close().bytes()},
      {.name = "empty item", .args = {}, .item = {}},
  };
  for (const Case& c : cases) {
    Expansion result = expand(c.args, c.item);
    // A compile error must arrive as output tokens with status 0; a nonzero status is kept for
    // internal failures, and then the output is the message printed here.
    ASSERT_EQ(result.status, 0) << c.name << ": " << text_of(result.output);
    // Decoding the same buffers in the same order gives the bound for every index in the answer,
    // 20 for the first case.
    Decoded decoded;
    ASSERT_TRUE(decoded.add(c.args) && decoded.add(c.item)) << c.name;
    EXPECT_EQ(output_problem(result.output, decoded.span_count()), "") << c.name;
  }
}

TEST(Abi, DecodedTokensCarryTheirIndexAsSpanAndOrigin) {
  Bytes buffer = BufferBuilder().ident("x", /*raw=*/true).open(2).punct(':', /*joint=*/true).literal("1u8").close().bytes();
  // Five tokens decoded before: the indices go on from there.
  Decoded decoded;
  // Stands in for an argument buffer of five tokens, so the four decoded next must get 5 to 8 and
  // not 0 to 3.
  add_inputs(decoded.tokens, 5);
  TokenRange range;
  ASSERT_TRUE(decoded.add(buffer, range)) << decoded.error.message;
  EXPECT_EQ(decoded.span_count(), 9u);
  EXPECT_EQ(range.begin, 5u);
  EXPECT_EQ(range.end, 9u);
  const TokenBuffer& tokens = decoded.tokens;
  // The range covers four tokens but only two at its top level, `x` and the bracket group; the
  // group's content is counted on its own below.
  ASSERT_EQ(count_top_level(tokens, range), 2u);
  const Token& x = tokens.at(5);
  EXPECT_TRUE(x.is_ident() && x.raw && tokens.text(x) == "x");
  EXPECT_EQ(x.span, Span::input(5));
  EXPECT_EQ(x.origin, 5u);

  const Token& group = tokens.at(6);
  ASSERT_TRUE(group.is_group(Delimiter::Bracket));
  EXPECT_EQ(group.span, Span::input(6));
  EXPECT_EQ(group.origin, 6u);
  // The group sits at 6 and its content is what follows it, positions 7 and 8.
  ASSERT_EQ(count_top_level(tokens, tokens.content(TokenId{6})), 2u);
  const Token& colon = tokens.at(7);
  EXPECT_TRUE(colon.is_punct(':') && colon.spacing == Spacing::Joint);
  EXPECT_EQ(colon.origin, 7u);
  const Token& literal = tokens.at(8);
  EXPECT_TRUE(literal.is_literal() && tokens.text(literal) == "1u8");
  EXPECT_EQ(literal.span, Span::input(8));
}

TEST(Abi, InputRunsStopAtAGapOrAChangedSpan) {
  TokenBuffer tokens;
  add_inputs(tokens, 10);
  TokenRange output = appended(tokens, [&] {
    for (uint32_t index : {4, 5, 7}) tokens.add_copy(tokens, TokenId{index});
    // The copy gets a new span but keeps origin 8, so it can still be asked back by index, only
    // not as part of a run, whose tokens stand at their own spans.
    tokens.set_span(tokens.add_copy(tokens, TokenId{8}), Span::call_site());
    tokens.add_copy(tokens, TokenId{9});
  });
  BufferBuilder expected;
  // 4 and 5 are neighbours and make a run. 7 stands alone because 6 is absent, and 9 because the
  // respanned 8 comes before it. A single token takes the Input form, not a run of one.
  expected.input_run(4, 2).input(7).input_at_call_site(8).input(9);
  EXPECT_EQ(encoded(tokens, output, /*span_count=*/10), expected.bytes());
}

TEST(Abi, GeneratedTokensAreEncodedInFull) {
  struct Case {
    // Each case is one span and its exact bytes; the same four kinds of token are then written
    // with it.
    const char* name;
    Span span;
    Bytes encoded;
  };
  const Case cases[] = {
      {.name = "call site", .span = Span::call_site(), .encoded = {0x00}},
      {.name = "mixed site", .span = Span::mixed_site(), .encoded = {0x01}},
      {.name = "input", .span = Span::input(7), .encoded = {0x02, 7, 0, 0, 0}},
      {.name = "join", .span = Span::input(3).join(Span::input(258)), .encoded = {0x03, 3, 0, 0, 0, 2, 1, 0, 0}},
      {.name = "located at input, call-site resolution",
       .span = Span::call_site().located_at(Span::input(4)),
       .encoded = {0x12, 4, 0, 0, 0}},
      {.name = "located at a join, mixed-site resolution",
       .span = Span::mixed_site().located_at(Span::input(1).join(Span::input(2))),
       .encoded = {0x23, 1, 0, 0, 0, 2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TokenBuffer tokens;
    // The join case refers to input 258, so the buffer needs more than 258 inputs for that index
    // to be valid.
    add_inputs(tokens, 300);
    TokenRange output = appended(tokens, [&] {
      // These tokens are of kinds that CallSiteRuns does not take as text even at the call site: a
      // raw identifier, a quote with no name after it, a literal and a group without visible
      // delimiters. All the cases can therefore expect the same full records.
      tokens.add_ident("x", c.span, /*raw=*/true);
      tokens.add_punct('\'', Spacing::Joint, c.span);
      tokens.add_literal("\"m\"", c.span);
      tokens.close_group(tokens.open_group(Delimiter::None, c.span));
    });
    Bytes expected;
    // Puts the case's span bytes right after the tag, where every full output record has them, and
    // the record's own fields after that.
    auto record = [&](Tag tag, Bytes rest) {
      expected.push_back(static_cast<uint8_t>(tag));
      expected.insert(expected.end(), c.encoded.begin(), c.encoded.end());
      expected.insert(expected.end(), rest.begin(), rest.end());
    };
    // Raw flag 1, then the length 1 in four bytes, then the text.
    record(Tag::Ident, {1, 1, 0, 0, 0, 'x'});
    record(Tag::Punct, {'\'', 1});
    record(Tag::Literal, {3, 0, 0, 0, '"', 'm', '"'});
    record(Tag::Open, {3});
    // Close carries no span, so it does not go through record.
    expected.push_back(static_cast<uint8_t>(Tag::Close));

    EXPECT_EQ(encoded(tokens, output, /*span_count=*/300), expected) << c.name;
  }
}

TEST(Abi, OutputNamingAMissingInputIsRefused) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*add)(TokenBuffer&);
  };
  const Case cases[] = {
      {.name = "span", .add = [](TokenBuffer& t) { t.add_ident("x", Span::input(10)); }},
      {.name = "join end", .add = [](TokenBuffer& t) { t.add_ident("x", Span::input(1).join(Span::input(10))); }},
      {.name = "origin", .add = [](TokenBuffer& t) { t.add_ident("x", Span::input(1), false, 10); }},
      {.name = "group span",
       .add = [](TokenBuffer& t) { t.close_group(t.open_group(Delimiter::Brace, Span::input(10))); }},
  };
  for (const Case& c : cases) {
    TokenBuffer tokens;
    // Valid indices are 0 to 9, so the 10 used in each case is the first one out of range. The
    // join and origin cases pair it with a valid index, so that only the part under test can cause
    // the refusal.
    add_inputs(tokens, 10);
    TokenRange output = appended(tokens, [&] { c.add(tokens); });
    std::string message;
    // The bytes returned are of no interest; a non-empty message is the sign of refusal.
    encoded(tokens, output, /*span_count=*/10, &message);
    EXPECT_NE(message, "") << c.name;
  }
}

TEST(Abi, MalformedInputIsAnErrorWithItsOffset) {
  struct Case {
    const char* name;
    Bytes item;
    // A fragment to be found somewhere in the message. Where it gives a byte, that is the start of
    // the offending record: in "text past the end" the Punct takes bytes 0 to 2, so the Ident is
    // reported at 3. An unclosed group is reported at the end of the buffer, 5 in the last case.
    std::string message;
  };
  const Case cases[] = {
      {.name = "unknown tag", .item = {0x0b}, .message = "byte 0: unknown record tag 11"},
      {.name = "output record", .item = {0x06, 0x00, 0, 0, 0, 0}, .message = "output record in an input buffer"},
      {.name = "output text", .item = {0x07, 1, 0, 0, 0, 'x'}, .message = "output record in an input buffer"},
      {.name = "short length", .item = {0x01, 0, 5, 0}, .message = "byte 0: truncated record"},
      {.name = "text past the end", .item = {0x02, '+', 0, 0x01, 0, 5, 0, 0, 0, 'a'}, .message = "byte 3: truncated"},
      {.name = "huge length", .item = {0x03, 0xff, 0xff, 0xff, 0xff, '1'}, .message = "truncated"},
      {.name = "raw flag", .item = {0x01, 2, 1, 0, 0, 0, 'x'}, .message = "raw flag"},
      {.name = "punct char", .item = {0x02, 'a', 0}, .message = "not a punctuation character"},
      {.name = "punct NUL", .item = {0x02, 0, 0}, .message = "not a punctuation character"},
      {.name = "spacing", .item = {0x02, '+', 2}, .message = "spacing"},
      {.name = "delimiter", .item = {0x04, 4, 0x05}, .message = "delimiter"},
      {.name = "close first", .item = {0x05}, .message = "close without a matching open"},
      {.name = "unclosed", .item = {0x04, 0, 0x04, 1, 0x05}, .message = "byte 5: group not closed"},
  };
  for (const Case& c : cases) {
    // Goes through the C entry point so that the "item: " prefix, which is added outside the
    // decoder, is checked as well.
    Expansion result = expand({}, c.item);
    EXPECT_NE(result.status, 0) << c.name;
    EXPECT_NE(text_of(result.output).find("item: malformed input buffer"), std::string::npos)
        << c.name << ": " << text_of(result.output);
    EXPECT_NE(text_of(result.output).find(c.message), std::string::npos) << c.name << ": " << text_of(result.output);
  }
  // A lone Close as the arguments. They are decoded first, so the failure is reported for them
  // before the item is looked at.
  Expansion bad_args = expand({0x05}, {});
  EXPECT_NE(bad_args.status, 0);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(text_of(bad_args.output).rfind("arguments: ", 0), 0u) << text_of(bad_args.output);
}

TEST(Abi, EveryTruncationIsDecodedOrRefused) {
  // A buffer built record by record; cutting it anywhere must decode exactly
  // when the cut falls between records outside every group.
  std::vector<Bytes> records = {
      BufferBuilder().ident("fn").bytes(),      BufferBuilder().open(0).bytes(),
      BufferBuilder().ident("a", true).bytes(), BufferBuilder().punct(':', true).bytes(),
      BufferBuilder().open(3).bytes(),          BufferBuilder().literal("b\"x\"").bytes(),
      BufferBuilder().close().bytes(),          BufferBuilder().close().bytes(),
      BufferBuilder().literal("1.0e5").bytes(),
  };
  Bytes buffer;
  // Cutting at 0 leaves an empty buffer, which is valid and decodes to no tokens.
  std::vector<size_t> balanced_cuts = {0};
  int depth = 0;
  for (const Bytes& record : records) {
    buffer.insert(buffer.end(), record.begin(), record.end());
    // Each element holds exactly one record, so its first byte is the tag.
    if (record[0] == static_cast<uint8_t>(Tag::Open)) ++depth;
    if (record[0] == static_cast<uint8_t>(Tag::Close)) --depth;
    // The records end at 8, 10, 17, 20, 22, 31, 32, 33 and 43 bytes. Depth is 0 only after the
    // first and the last two of them, so the cuts that decode are 0, 8, 33 and 43.
    if (depth == 0) balanced_cuts.push_back(buffer.size());
  }
  for (size_t cut = 0; cut <= buffer.size(); ++cut) {
    // A fresh buffer for each cut, so that tokens left from a refused prefix cannot affect the
    // next one.
    Decoded decoded;
    bool ok = decoded.add(std::span<const uint8_t>(buffer.data(), cut));
    bool expected = std::find(balanced_cuts.begin(), balanced_cuts.end(), cut) != balanced_cuts.end();
    EXPECT_EQ(ok, expected) << "cut at byte " << cut;
  }
}

TEST(Abi, DeepNestingNeedsNoDeepStack) {
  // Through the codec alone: what the engine makes of such an item is its
  // own business, the buffers' is to carry it.
  constexpr uint32_t kDepth = 100'000;
  // The groups take indices 0 to 99,999 and the identifier inside them 100,000, which is kDepth.
  // The delimiters rotate through all four kinds.
  BufferBuilder item;
  for (uint32_t i = 0; i < kDepth; ++i) item.open(static_cast<uint8_t>(i % 4));
  item.ident("x");
  for (uint32_t i = 0; i < kDepth; ++i) item.close();
  Decoded decoded;
  TokenRange input;
  ASSERT_TRUE(decoded.add(item.bytes(), input)) << decoded.error.message;
  TokenBuffer& tokens = decoded.tokens;
  // As it came, the outermost group is handed back whole.
  EXPECT_TRUE(encoded(tokens, input, decoded.span_count()) == BufferBuilder().same(0).bytes());

  // With the innermost token renamed, every group is rebuilt.
  TokenRange renamed = tokens.add_copies(tokens, input);
  // In the copy, as in the input, the groups come first, so the identifier is kDepth positions
  // after the beginning.
  tokens.set_text(TokenId{renamed.begin + kDepth}, "y");
  BufferBuilder expected;
  // A changed token rules out the Same form for every group around it, so each one is opened again
  // at its own input span.
  for (uint32_t i = 0; i < kDepth; ++i) expected.open_at(i, static_cast<uint8_t>(i % 4));
  expected.ident_at(kDepth, "y");
  for (uint32_t i = 0; i < kDepth; ++i) expected.close();
  EXPECT_TRUE(encoded(tokens, renamed, decoded.span_count()) == expected.bytes());

  // A failure deep inside still tears the partial tree down.
  Bytes broken = item.bytes();
  // 0x07 is the tag of an output record, refused in an input buffer. It comes after all groups
  // have closed, so the whole nest has been decoded by then.
  broken.push_back(0x07);
  EXPECT_NE(expand({}, broken).status, 0);
  // Drops the added byte and half of the closes, so the input ends with 50,000 groups still open.
  broken.resize(broken.size() - 1 - kDepth / 2);
  EXPECT_NE(expand({}, broken).status, 0);
}

TEST(Abi, NullBufferWithALengthIsRefused) {
  PinfutBuffer out{nullptr, 0};
  // Only a null pointer with a nonzero length is refused; the item's null with length 0 counts as
  // an empty buffer.
  EXPECT_NE(pinfut_expand(nullptr, 3, nullptr, 0, &out), 0);
  // The refusal must come with a message, which is released like any other output.
  EXPECT_NE(out.len, 0u);
  pinfut_free(out);
}

}  // namespace
}  // namespace pinfut::bridge
