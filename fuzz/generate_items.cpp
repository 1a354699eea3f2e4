// generate-items: prints what the generator of the generated-items target
// makes of pseudo-random bytes, to read it or to hand it to other Rust tools.
//
//   generate-items [--plain] [--count N] [--seed S] [--bytes B]
//
// N items (default 100) from byte strings of up to B bytes (default 2048)
// drawn from a generator seeded with S (default 1), each preceded by a
// comment with its arguments. `--plain` writes invisible groups as
// parentheses or not at all (item_generator.h), which any Rust parser reads.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "item_generator.h"

int main(int argc, char** argv) {
  bool plain = false;
  unsigned long count = 100;
  unsigned long seed = 1;
  unsigned long max_bytes = 2048;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--plain") {
      plain = true;
    } else if (i + 1 < argc && (arg == "--count" || arg == "--seed" || arg == "--bytes")) {
      unsigned long v = std::strtoul(argv[++i], nullptr, 10);
      (arg == "--count" ? count : arg == "--seed" ? seed : max_bytes) = v;
    } else {
      std::fprintf(stderr, "usage: generate-items [--plain] [--count N] [--seed S] [--bytes B]\n");
      return 2;
    }
  }
  std::mt19937_64 random(seed);
  for (unsigned long n = 0; n < count; ++n) {
    std::vector<uint8_t> bytes(max_bytes == 0 ? 0 : random() % (max_bytes + 1));
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    pinfut::gen::Item item = pinfut::gen::generate(bytes, plain);
    std::printf("// item %lu: #[pinfut(%s)]\n%s\n", n, item.args_source(), item.source().c_str());
  }
  return 0;
}
