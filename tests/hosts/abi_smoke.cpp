// Calls the engine's C entry on a few items flattened by hand and prints
// each answer (status and output records, in hex), so that an engine built
// for another host can be held to this host's, byte for byte. Built against
// the library the crate's build script makes, it tests that library as the
// macro links it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/abi.h"

namespace {

// The input records of src/bridge/abi.h, written from a compact notation:
// words are identifiers, `{`, `(`, `[` open a group and `}`, `)`, `]` close
// it, any other character is a punctuation, joint with the next one when no
// space separates them.
std::vector<uint8_t> flatten(const char* text) {
  std::vector<uint8_t> out;
  const char* p = text;
  while (*p != '\0') {
    char c = *p;
    if (c == ' ') {
      ++p;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      const char* start = p;
      while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_') ++p;
      auto len = static_cast<uint32_t>(p - start);
      out.push_back(0x01);
      out.push_back(0);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(len >> (8 * i)));
      out.insert(out.end(), start, p);
    } else if (c == '(' || c == '{' || c == '[') {
      out.push_back(0x04);
      out.push_back(c == '(' ? 0 : c == '{' ? 1 : 2);
      ++p;
    } else if (c == ')' || c == '}' || c == ']') {
      out.push_back(0x05);
      ++p;
    } else {
      ++p;
      bool joint = *p != '\0' && *p != ' ' && std::strchr("(){}[]", *p) == nullptr &&
                   !((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_');
      out.push_back(0x02);
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(joint ? 1 : 0);
    }
  }
  return out;
}

struct Case {
  const char* args;
  const char* item;
};

constexpr Case kCases[] = {
    {"", "pub trait Store : Send + Sync { async fn get (& self , key : & str) -> Option < String > ; }"},
    {"? Send", "impl Store for Memory { async fn get (& self , key : & str) -> Option < String > { self . map . "
               "get (key) . cloned () } }"},
    {"", "impl < T > Run for Task < T > where T : Clone { async fn run (mut self , n : u32) { let x = n ; } }"},
    {"Send", "trait Store { }"},
};

}  // namespace

int main() {
  int failures = 0;
  for (const Case& c : kCases) {
    std::vector<uint8_t> args = flatten(c.args);
    std::vector<uint8_t> item = flatten(c.item);
    PinfutBuffer out{};
    int status = pinfut_expand(args.data(), args.size(), item.data(), item.size(), &out);
    std::string hex;
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < out.len; ++i) {
      hex.push_back(kDigits[out.data[i] >> 4]);
      hex.push_back(kDigits[out.data[i] & 15]);
    }
    std::printf("%d %zu %s\n", status, out.len, hex.c_str());
    if (status != 0 || out.len == 0) ++failures;
    pinfut_free(out);
  }
  return failures == 0 ? 0 : 1;
}
