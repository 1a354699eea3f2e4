// abi-threads: calls the C ABI entry from several threads at once and holds
// every answer to the single-threaded one, as the IDE's proc-macro server
// (a fresh thread per expansion) and the compiler's parallel front end
// (several threads at once) call the macro. Built with ThreadSanitizer by
// scripts/tsan.sh; ctest runs one short round in every build.
//
//   abi-threads [--threads N] [--seconds S] [--max-cases N] PATH...
//
// Every file under the PATHs gives several calls: the whole file and each
// of its top-level items (without and with `?Send`), the item the generator
// of the generated-items target makes of the file's bytes, and the bytes
// themselves as a malformed buffer. A round runs every call on N threads
// (default 8) started together, each in its own order, then every call on a
// fresh thread per call, N at a time; rounds repeat until S seconds have
// passed (default: one round). The first calls are concurrent ones, so that
// anything initialised lazily is initialised under contention. Exit status
// 1 when an answer differs, 2 on a usage error.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "abi_records.h"
#include "bridge/abi.h"
#include "fuzz_support.h"
#include "item_generator.h"

namespace {

struct Case {
  std::string name;
  std::vector<uint8_t> args;
  std::vector<uint8_t> item;
};

// An answer as a hash of its status and bytes, and its length.
struct Answer {
  uint64_t hash = 0;
  size_t length = 0;
  int status = 0;
  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer call(const Case& c) {
  PinfutBuffer out{};
  int status = pinfut_expand(c.args.data(), c.args.size(), c.item.data(), c.item.size(), &out);
  Answer a;
  a.status = status;
  a.length = out.len;
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(status);
  for (size_t i = 0; i < out.len; ++i) h = (h ^ out.data[i]) * 1099511628211ull;
  a.hash = h;
  pinfut_free(out);
  return a;
}

// Files larger than this are left out: the memory benchmark covers size.
constexpr uintmax_t kMaxFileBytes = 256 * 1024;

std::vector<std::filesystem::path> files_under(const std::vector<std::string>& paths) {
  std::vector<std::filesystem::path> files;
  for (const std::string& p : paths) {
    std::error_code error;
    if (!std::filesystem::is_directory(p, error)) {
      files.emplace_back(p);
      continue;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(p, error)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void add_cases(const std::filesystem::path& path, std::vector<Case>& cases) {
  std::error_code error;
  if (std::filesystem::file_size(path, error) > kMaxFileBytes || error) return;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = path.string();

  std::vector<uint8_t> send;
  std::vector<uint8_t> unused;
  pinfut::fuzz::abi_buffers_from_source("?Send", "", send, unused);
  std::vector<uint8_t> args;
  std::vector<uint8_t> file;
  if (pinfut::fuzz::abi_buffers_from_source("", bytes, args, file)) {
    cases.push_back({name, {}, file});
    size_t n = 0;
    for (pinfut::abi::Range r : pinfut::abi::top_level_items(file)) {
      std::vector<uint8_t> item(file.begin() + static_cast<std::ptrdiff_t>(r.begin),
                                file.begin() + static_cast<std::ptrdiff_t>(r.end));
      std::string item_name = name + " item " + std::to_string(++n);
      cases.push_back({item_name, {}, item});
      cases.push_back({item_name + " ?Send", send, std::move(item)});
    }
  }
  auto data = reinterpret_cast<const uint8_t*>(bytes.data());
  pinfut::gen::Item generated = pinfut::gen::generate(std::span(data, bytes.size()));
  std::vector<uint8_t> generated_args;
  std::vector<uint8_t> generated_item;
  if (pinfut::fuzz::abi_buffers_from_source(generated.args_source(), generated.source(), generated_args,
                                            generated_item)) {
    pinfut::abi::apply_fragment_markers(generated_item);
    cases.push_back({name + " generated", std::move(generated_args), std::move(generated_item)});
  }
  cases.push_back({name + " as a buffer", {}, std::vector<uint8_t>(data, data + bytes.size())});
}

struct Options {
  size_t threads = 8;
  double seconds = 0;
  size_t max_cases = 3000;
  std::vector<std::string> paths;
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](auto& out) {
      if (i + 1 >= argc) return false;
      double v = std::atof(argv[++i]);
      if (v < 0) return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(v);
      return true;
    };
    if (arg == "--threads") {
      if (!value(o.threads) || o.threads == 0) return false;
    } else if (arg == "--seconds") {
      if (!value(o.seconds)) return false;
    } else if (arg == "--max-cases") {
      if (!value(o.max_cases) || o.max_cases == 0) return false;
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      o.paths.emplace_back(arg);
    }
  }
  return !o.paths.empty();
}

// Every `step`-th case, so that a large corpus still gives a short run with
// inputs from all over it.
std::vector<Case> thin(std::vector<Case> cases, size_t max) {
  if (cases.size() <= max) return cases;
  std::vector<Case> kept;
  double step = static_cast<double>(cases.size()) / static_cast<double>(max);
  for (size_t i = 0; i < max; ++i) kept.push_back(std::move(cases[static_cast<size_t>(static_cast<double>(i) * step)]));
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: abi-threads [--threads N] [--seconds S] [--max-cases N] PATH...\n");
    return 2;
  }
  std::vector<Case> all;
  std::vector<std::filesystem::path> files = files_under(options.paths);
  for (const auto& f : files) add_cases(f, all);
  std::vector<Case> cases = thin(std::move(all), options.max_cases);
  if (cases.empty()) {
    std::fprintf(stderr, "abi-threads: no inputs under the paths given\n");
    return 2;
  }
  const size_t n = cases.size();
  const size_t threads = options.threads;

  // Concurrent calls: thread t starts at its own offset and goes round.
  // A round's answers are kept per thread and compared once the
  // single-threaded reference exists.
  auto concurrent_round = [&](size_t round) {
    std::vector<std::vector<Answer>> answers(threads, std::vector<Answer>(n));
    std::latch start(static_cast<std::ptrdiff_t>(threads));
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        start.arrive_and_wait();
        size_t offset = (t * n / threads + round * 7) % n;
        for (size_t k = 0; k < n; ++k) {
          size_t i = (offset + k) % n;
          answers[t][i] = call(cases[i]);
        }
      });
    }
    for (std::thread& th : pool) th.join();
    return answers;
  };

  auto began = std::chrono::steady_clock::now();
  std::vector<std::vector<std::vector<Answer>>> early;
  early.push_back(concurrent_round(0));

  std::vector<Answer> reference(n);
  size_t refused = 0;
  for (size_t i = 0; i < n; ++i) {
    reference[i] = call(cases[i]);
    refused += reference[i].status != 0;
  }

  std::atomic<size_t> mismatches{0};
  auto report = [&](size_t i, const Answer& got, const char* how) {
    if (mismatches.fetch_add(1) < 20) {
      std::fprintf(stderr, "abi-threads: %s: %s answer differs (status %d, %zu bytes; alone: status %d, %zu bytes)\n",
                   cases[i].name.c_str(), how, got.status, got.length, reference[i].status, reference[i].length);
    }
  };
  auto compare = [&](const std::vector<std::vector<Answer>>& answers) {
    for (const auto& per_thread : answers) {
      for (size_t i = 0; i < n; ++i) {
        if (!(per_thread[i] == reference[i])) report(i, per_thread[i], "a concurrent");
      }
    }
  };
  compare(early.front());
  early.clear();

  // A fresh thread per call, `threads` of them at a time.
  auto fresh_thread_round = [&] {
    std::vector<std::thread> drivers;
    for (size_t t = 0; t < threads; ++t) {
      drivers.emplace_back([&, t] {
        for (size_t i = t; i < n; i += threads) {
          Answer got;
          std::thread([&] { got = call(cases[i]); }).join();
          if (!(got == reference[i])) report(i, got, "a fresh thread's");
        }
      });
    }
    for (std::thread& d : drivers) d.join();
  };

  size_t rounds = 0;
  size_t calls = n * threads + n;
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
  do {
    if (rounds > 0) compare(concurrent_round(rounds));
    fresh_thread_round();
    calls += (rounds > 0 ? n * threads : 0) + n;
    ++rounds;
  } while (elapsed() < options.seconds);

  std::printf(
      "abi-threads: %zu inputs from %zu files (%zu refused buffers), %zu threads, %zu rounds, %zu calls in %.1f s: "
      "%s\n",
      n, files.size(), refused, threads, rounds, calls, elapsed(),
      mismatches == 0 ? "every answer is the single-threaded one" : "ANSWERS DIFFER");
  return mismatches == 0 ? 0 : 1;
}
