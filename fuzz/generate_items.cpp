// generate-items: prints what the generator of the generated-items target
// makes of pseudo-random bytes, or their expansions, to read them or to hand
// them to other Rust tools.
//
//   generate-items [--plain | --expanded] [--count N] [--seed S] [--bytes B]
//
// N items (default 100) from byte strings of up to B bytes (default 2048)
// drawn from a generator seeded with S (default 1), each preceded by a
// comment with its arguments. `--plain` writes invisible groups as
// parentheses or not at all (item_generator.h), which any Rust parser reads;
// `--expanded` prints each item's expansion through the C ABI instead, the
// invisible groups the engine kept as parentheses.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "abi_records.h"
#include "bridge/abi.h"
#include "fuzz_support.h"
#include "item_generator.h"

namespace {

// The expansion of `item` as source, or a comment saying why there is none.
std::string expansion(const pinfut::gen::Item& item) {
  std::vector<uint8_t> args;
  std::vector<uint8_t> buffer;
  if (!pinfut::fuzz::abi_buffers_from_source(item.args_source(), item.source(), args, buffer)) {
    return "// does not lex\n";
  }
  pinfut::abi::apply_fragment_markers(buffer);
  PinfutBuffer out{};
  int status = pinfut_expand(args.data(), args.size(), buffer.data(), buffer.size(), &out);
  std::vector<uint8_t> bytes(out.data, out.data + out.len);
  pinfut_free(out);
  pinfut::abi::Input input;
  std::vector<pinfut::abi::Event> events;
  std::string error;
  if (status != 0) return "// the entry failed\n";
  if (!pinfut::abi::decode_input(args, buffer, input, error) ||
      !pinfut::abi::decode_output(bytes, input, events, error)) {
    return "// the output is refused: " + error + "\n";
  }
  return pinfut::abi::render(events, false) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false;
  bool expanded = false;
  unsigned long count = 100;
  unsigned long seed = 1;
  unsigned long max_bytes = 2048;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--plain") {
      plain = true;
    } else if (arg == "--expanded") {
      expanded = true;
    } else if (i + 1 < argc && (arg == "--count" || arg == "--seed" || arg == "--bytes")) {
      unsigned long v = std::strtoul(argv[++i], nullptr, 10);
      (arg == "--count" ? count : arg == "--seed" ? seed : max_bytes) = v;
    } else {
      std::fprintf(stderr, "usage: generate-items [--plain | --expanded] [--count N] [--seed S] [--bytes B]\n");
      return 2;
    }
  }
  std::mt19937_64 random(seed);
  for (unsigned long n = 0; n < count; ++n) {
    std::vector<uint8_t> bytes(max_bytes == 0 ? 0 : random() % (max_bytes + 1));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    pinfut::gen::Item item = pinfut::gen::generate(bytes, plain && !expanded);
    std::string text = expanded ? expansion(item) : item.source();
    std::printf("// item %lu: #[pinfut(%s)]\n%s\n", n, item.args_source(), text.c_str());
  }
  return 0;
}
