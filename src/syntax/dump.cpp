#include "syntax/dump.h"

namespace pinfut {
namespace {

void dump_into(const Node& node, std::string& out) {
  if (node.is_token()) {
    out += to_string(node.token);
    return;
  }
  out += '(';
  out += name_of(node.kind);
  static constexpr const char* kOpen[] = {"(", "{", "[", "«"};
  static constexpr const char* kClose[] = {")", "}", "]", "»"};
  int d = static_cast<int>(node.delimiter);
  if (node.delimited) {
    out += ' ';
    out += kOpen[d];
  }
  for (const Node& child : node.children) {
    out += ' ';
    dump_into(child, out);
  }
  if (node.delimited) {
    out += ' ';
    out += kClose[d];
  }
  out += ')';
}

}  // namespace

std::string dump(const Node& node) {
  std::string out;
  dump_into(node, out);
  return out;
}

}  // namespace pinfut
