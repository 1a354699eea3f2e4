// A small JSON reader for the output of `cargo metadata`: the whole document
// into a tree of values. Numbers are kept as their text, since nothing here
// computes with them.
#ifndef PINFUT_TOOLS_SUPPORT_JSON_H_
#define PINFUT_TOOLS_SUPPORT_JSON_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pinfut::tools::json {

struct Value;
struct Member;
using Array = std::vector<Value>;
// Members in document order; a repeated key keeps every occurrence and
// `Value::get` finds the first. (A vector may name an incomplete element
// type, a pair may not: clang refuses `std::pair<std::string, Value>` here.)
using Object = std::vector<Member>;

struct Null {};
struct Number {
  std::string text;
};

struct Value {
  std::variant<Null, bool, Number, std::string, Array, Object> data;

  const std::string* string() const { return std::get_if<std::string>(&data); }
  const Array* array() const { return std::get_if<Array>(&data); }
  const Object* object() const { return std::get_if<Object>(&data); }
  // The member named `key` of an object; null when this is no object or has
  // no such member.
  const Value* get(std::string_view key) const;
  // The string member named `key`, or an empty string.
  std::string_view get_string(std::string_view key) const;
};

struct Member {
  std::string key;
  Value value;
};

struct ParseError {
  size_t offset = 0;
  std::string message;
};

// Documents nested deeper than this are refused, so that reading recurses
// boundedly.
inline constexpr size_t kMaxDepth = 512;

// One JSON value, surrounded by whitespace only. Strings are decoded (escapes
// and surrogate pairs to UTF-8); invalid UTF-8 in the input is refused.
std::variant<Value, ParseError> parse(std::string_view text);

}  // namespace pinfut::tools::json

#endif  // PINFUT_TOOLS_SUPPORT_JSON_H_
