#include "bridge/unchanged_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bridge/codec.h"

namespace pinfut::bridge {
namespace {

// `x [ y ] z` as the Rust layer sends it: x is 0, the group 1, y 2, z 3.
TokenStream decoded_input() {
  const std::vector<uint8_t> buffer = {0x01, 0, 1, 0, 0, 0, 'x', 0x04, 2, 0x01, 0, 1, 0, 0, 0, 'y',
                                       0x05, 0x01, 0, 1, 0, 0, 0, 'z'};
  uint32_t next_span = 0;
  Result<TokenStream> decoded = decode_input(buffer, next_span);
  EXPECT_TRUE(decoded.ok());
  return std::move(decoded).value();
}

TEST(UnchangedGroups, OnlyAGroupExactlyAsItCameIsHandedBack) {
  const TokenStream input = decoded_input();
  const TokenTree& group = input[1];
  const TokenTree& y = group.stream[0];
  const TokenTree& z = input[2];
  auto with = [&](TokenStream content, Delimiter delimiter = Delimiter::Bracket, Span span = Span::input(1)) {
    return TokenTree::group(delimiter, std::move(content), span);
  };
  TokenTree respanned = y;
  respanned.span = Span::call_site();
  struct Case {
    const char* name;
    TokenTree output;
    bool unchanged;
  };
  const Case cases[] = {
      {"as it came", group, true},
      {"other delimiter", with({y}, Delimiter::Parenthesis), false},
      {"other span", with({y}, Delimiter::Bracket, Span::call_site()), false},
      {"token respanned", with({respanned}), false},
      {"token added", with({y, TokenTree::ident("w", Span::call_site())}), false},
      {"token dropped", with({}), false},
      {"token moved in", with({y, z}), false},
  };
  for (const Case& c : cases) {
    const TokenStream output = {c.output};
    UnchangedGroups unchanged(&input, output);
    EXPECT_EQ(unchanged.input_index(output[0]), c.unchanged ? 1u : kNoOrigin) << c.name;
  }

  // Inside a new group, and beside tokens of any kind.
  const TokenStream output = {TokenTree::ident("w", Span::call_site()),
                              TokenTree::group(Delimiter::Parenthesis, {group, z}, Span::call_site())};
  UnchangedGroups unchanged(&input, output);
  EXPECT_EQ(unchanged.input_index(output[1]), kNoOrigin);
  EXPECT_EQ(unchanged.input_index(output[1].stream[0]), 1u);
  // Without the input nothing is handed back.
  EXPECT_EQ(UnchangedGroups(nullptr, output).input_index(output[1].stream[0]), kNoOrigin);
}

TEST(UnchangedGroups, NestedGroupsAreUnchangedOnlyWhenAllOfThemAre) {
  // `( a [ b ] )`: the parenthesis is 0, a 1, the bracket 2, b 3.
  const std::vector<uint8_t> buffer = {0x04, 0, 0x01, 0, 1, 0, 0, 0, 'a', 0x04, 2,
                                       0x01, 0, 1, 0, 0, 0, 'b', 0x05, 0x05};
  uint32_t next_span = 0;
  Result<TokenStream> decoded = decode_input(buffer, next_span);
  ASSERT_TRUE(decoded.ok());
  const TokenStream& input = *decoded;

  TokenStream output = input;
  UnchangedGroups whole(&input, output);
  EXPECT_EQ(whole.input_index(output[0]), 0u);

  // `b` renamed: the bracket changes, and so does the parenthesis around it.
  output[0].stream[1].stream[0] = TokenTree::ident("c", Span::input(3));
  UnchangedGroups renamed(&input, output);
  EXPECT_EQ(renamed.input_index(output[0]), kNoOrigin);
  EXPECT_EQ(renamed.input_index(output[0].stream[1]), kNoOrigin);
}

TEST(UnchangedGroups, TheEncoderSendsThemAsSameRecords) {
  const TokenStream input = decoded_input();
  const TokenStream output = {input[1]};
  Result<std::vector<uint8_t>> encoded = encode_output(output, /*span_count=*/4, &input);
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(*encoded, (std::vector<uint8_t>{static_cast<uint8_t>(Tag::Same), 1, 0, 0, 0}));
}

}  // namespace
}  // namespace pinfut::bridge
