#include "bridge/unchanged_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bridge/codec.h"

namespace pinfut::bridge {
namespace {

// Decodes an input buffer into `tokens`, as the Rust layer sends it.
TokenRange decoded(TokenBuffer& tokens, const std::vector<uint8_t>& buffer) {
  TokenRange range;
  Error error;
  EXPECT_TRUE(decode_input(buffer, tokens, range, error)) << error.message;
  return range;
}

// `x [ y ] z`: x is 0, the group 1, y 2, z 3.
const std::vector<uint8_t> kInput = {0x01, 0, 1, 0, 0, 0, 'x', 0x04, 2, 0x01, 0, 1, 0, 0, 0, 'y',
                                     0x05, 0x01, 0, 1, 0, 0, 0, 'z'};
constexpr TokenId kGroup{1}, kY{2}, kZ{3};
constexpr uint32_t kInputEnd = 4;

// What `build` appends to the buffer, as an output range.
TokenRange output(TokenBuffer& tokens, const std::function<void()>& build) {
  auto begin = static_cast<uint32_t>(tokens.size());
  build();
  return {begin, static_cast<uint32_t>(tokens.size())};
}

TEST(UnchangedGroups, OnlyAGroupExactlyAsItCameIsHandedBack) {
  TokenBuffer tokens;
  decoded(tokens, kInput);
  // A group with this delimiter and span around what `content` appends.
  auto with = [&](const std::function<void()>& content, Delimiter delimiter = Delimiter::Bracket,
                  Span span = Span::input(1)) {
    return [&tokens, content, delimiter, span] {
      TokenId g = tokens.open_group(delimiter, span);
      content();
      tokens.close_group(g);
    };
  };
  auto y = [&] { tokens.add_copy(tokens, kY); };
  auto respanned = [&] { tokens.set_span(tokens.add_copy(tokens, kY), Span::call_site()); };
  auto w = [&] { tokens.add_ident("w", Span::call_site()); };
  auto y_then_w = [&] {
    y();
    w();
  };
  auto y_then_z = [&] {
    y();
    tokens.add_copy(tokens, kZ);
  };
  struct Case {
    const char* name;
    std::function<void()> build;
    bool unchanged;
  };
  const Case cases[] = {
      {"as it came", [&] { tokens.add_copy(tokens, kGroup); }, true},
      {"other delimiter", with(y, Delimiter::Parenthesis), false},
      {"other span", with(y, Delimiter::Bracket, Span::call_site()), false},
      {"token respanned", with(respanned), false},
      {"token added", with(y_then_w), false},
      {"token dropped", with([] {}), false},
      {"token moved in", with(y_then_z), false},
  };
  for (const Case& c : cases) {
    TokenRange out = output(tokens, c.build);
    UnchangedGroups unchanged(tokens, kInputEnd, out);
    EXPECT_EQ(unchanged.input_index(out.begin), c.unchanged ? 1u : kNoOrigin) << c.name;
  }

  // Inside a new group, and beside tokens of any kind.
  TokenId paren;
  TokenId inner;
  TokenRange out = output(tokens, [&] {
    w();
    paren = tokens.open_group(Delimiter::Parenthesis, Span::call_site());
    inner = tokens.add_copy(tokens, kGroup);
    tokens.add_copy(tokens, kZ);
    tokens.close_group(paren);
  });
  UnchangedGroups unchanged(tokens, kInputEnd, out);
  EXPECT_EQ(unchanged.input_index(paren.index), kNoOrigin);
  EXPECT_EQ(unchanged.input_index(inner.index), 1u);
  // Without the input nothing is handed back.
  EXPECT_EQ(UnchangedGroups(tokens, 0, out).input_index(inner.index), kNoOrigin);
}

TEST(UnchangedGroups, NestedGroupsAreUnchangedOnlyWhenAllOfThemAre) {
  // `( a [ b ] )`: the parenthesis is 0, a 1, the bracket 2, b 3.
  const std::vector<uint8_t> buffer = {0x04, 0, 0x01, 0, 1, 0, 0, 0, 'a', 0x04, 2,
                                       0x01, 0, 1, 0, 0, 0, 'b', 0x05, 0x05};
  TokenBuffer tokens;
  TokenRange input = decoded(tokens, buffer);

  TokenRange whole = tokens.add_copies(tokens, input);
  EXPECT_EQ(UnchangedGroups(tokens, input.end, whole).input_index(whole.begin), 0u);

  // `b` renamed: the bracket changes, and so does the parenthesis around it.
  TokenRange renamed = tokens.add_copies(tokens, input);
  tokens.set_text(TokenId{renamed.begin + 3}, "c");
  UnchangedGroups after(tokens, input.end, renamed);
  EXPECT_EQ(after.input_index(renamed.begin), kNoOrigin);
  EXPECT_EQ(after.input_index(renamed.begin + 2), kNoOrigin);
}

TEST(UnchangedGroups, TheEncoderSendsThemAsSameRecords) {
  TokenBuffer tokens;
  decoded(tokens, kInput);
  TokenRange out = output(tokens, [&] { tokens.add_copy(tokens, kGroup); });
  std::vector<uint8_t> encoded;
  Error error;
  ASSERT_TRUE(encode_output(tokens, out, kInputEnd, {}, encoded, error)) << error.message;
  EXPECT_EQ(encoded, (std::vector<uint8_t>{static_cast<uint8_t>(Tag::Same), 1, 0, 0, 0}));
}

}  // namespace
}  // namespace pinfut::bridge
