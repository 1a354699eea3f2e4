/*
 * Tests the JSON reader through `parse` and the member lookups of `Value`. Accepted documents are
 * turned back into one line of text by `render` and compared whole; refused ones are compared by
 * their error message, not by its offset. The last test covers lookups that find nothing or find a
 * repeated key.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <string>

namespace pinfut::tools::json {
namespace {

// A compact rendering of a value, to compare whole trees in one line.
std::string render(const Value& value) {
  // `std::visit` needs an overload for every alternative of the variant, so a new kind of value
  // will not compile until it is given one here.
  struct Visitor {
    std::string operator()(const Null&) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const Number& n) const { return n.text; }
    // The quotes tell the string `'12'` from the number `12`. Nothing is escaped, so the expected
    // text shows the decoded characters themselves.
    std::string operator()(const std::string& s) const { return "'" + s + "'"; }
    std::string operator()(const Array& items) const {
      std::string out = "[";
      // `out` starts as the bracket alone, so a size above 1 means an item is already there and a
      // comma is due. Items go back through `render`, which handles nesting.
      for (const Value& item : items) out += (out.size() > 1 ? "," : "") + render(item);
      return out + "]";
    }
    std::string operator()(const Object& members) const {
      std::string out = "{";
      for (const auto& [key, value] : members) out += (out.size() > 1 ? "," : "") + key + ":" + render(value);
      return out + "}";
    }
  };
  return std::visit(Visitor{}, value.data);
}

TEST(Json, ReadsDocuments) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {.text = " null ", .expected = "null"},
      {.text = "[true,false, -0.5e+3, 12]", .expected = "[true,false,-0.5e+3,12]"},
      {.text = "{\"a\": {\"b\": []}, \"c\": \"d\"}", .expected = "{a:{b:[]},c:'d'}"},
      {.text = "\"\\\"\\\\\\/\\n\\t\"", .expected = "'\"\\/\n\t'"},
      {.text = "\"\\u00e9\\u20ac\\ud83d\\ude00\"", .expected = "'é€😀'"},
      {.text = "\"größe\"", .expected = "'größe'"},
      {.text = "{}", .expected = "{}"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.text);
    // The message is evaluated only when the assertion fails, and then the variant does hold a
    // `ParseError`; otherwise `std::get` would throw.
    ASSERT_TRUE(std::holds_alternative<Value>(parsed)) << c.text << ": " << std::get<ParseError>(parsed).message;
    EXPECT_EQ(render(std::get<Value>(parsed)), c.expected) << c.text;
  }
}

TEST(Json, RefusesMalformedDocuments) {
  struct Case {
    // A `std::string`, unlike in the test above, because the last row builds its text at run time.
    std::string text;
    const char* message;
  };
  // The malformed bytes cover a lead that is never valid (`\xff`) and an encoded surrogate
  // (`\xed\xa0\x80`). The last row has 513 brackets: depths 0 to 511 take 512 of them and the next
  // value is refused.
  const Case cases[] = {
      {.text = "", .message = "unexpected end of input"},
      {.text = "[1,]", .message = "unexpected character"},
      {.text = "[1 2]", .message = "expected `,` or `]`"},
      {.text = "{\"a\" 1}", .message = "expected `:`"},
      {.text = "{1: 2}", .message = "expected a member name"},
      {.text = "\"abc", .message = "unterminated string"},
      {.text = "\"a\nb\"", .message = "control character in string"},
      {.text = "\"\\x\"", .message = "unknown escape"},
      {.text = "\"\\u12\"", .message = "expected four hexadecimal digits"},
      {.text = "\"\\ud800\"", .message = "unpaired surrogate"},
      {.text = "\"\\udc00\"", .message = "unpaired surrogate"},
      {.text = "\"\xff\"", .message = "invalid UTF-8"},
      {.text = "\"\xed\xa0\x80\"", .message = "invalid UTF-8"},
      {.text = "01", .message = "unexpected text after the value"},
      {.text = "1.", .message = "expected digits after `.`"},
      {.text = "1e", .message = "expected digits in the exponent"},
      {.text = "nul", .message = "unexpected character"},
      {.text = std::string(kMaxDepth + 1, '['), .message = "nested too deeply"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << c.text;
    EXPECT_EQ(std::get<ParseError>(parsed).message, c.message) << c.text;
  }
}

TEST(Json, FindsMembers) {
  // `n` is a number, so that `get_string` can be seen to treat it like a missing member.
  Value value = std::get<Value>(parse("{\"name\": \"a\", \"name\": \"b\", \"n\": 1}"));
  EXPECT_EQ(value.get_string("name"), "a");
  EXPECT_EQ(value.get_string("n"), "");
  EXPECT_EQ(value.get("missing"), nullptr);
  EXPECT_EQ(std::get<Value>(parse("[]")).get("name"), nullptr);
}

}  // namespace
}  // namespace pinfut::tools::json
