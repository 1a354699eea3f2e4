// Parser and printer throughput: the annotated item parsed from tokens, the
// parsed item printed back to tokens, and the whole round trip (lex, parse,
// print) over the Rust library sources when they are installed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "bench/inputs.h"
#include "expand/item.h"
#include "lexer/lexer.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

void set_rates(benchmark::State& state, size_t bytes, size_t tokens) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
}

// The annotated item of `range`, parsed into `tree`; false with the error
// reported to `state`.
bool parse_item_into(benchmark::State& state, Tree& tree, TokenRange range, Item& item) {
  ParseStream input(tree, range, Span::call_site());
  if (parse_all(input, [&](ParseStream& s) { return Item::parse(s, item); })) return true;
  state.SkipWithError(input.last_error().message.c_str());
  return false;
}

void run_parse(benchmark::State& state, const std::string& source) {
  LexedSource lexed = lex(source);
  for (auto _ : state) {
    // The tree is the parser's output: built anew, and freed, each time.
    Tree tree(lexed.tokens);
    Item item;
    if (!parse_item_into(state, tree, lexed.range, item)) return;
    benchmark::DoNotOptimize(item);
  }
  set_rates(state, source.size(), lexed.range.size());
}

void run_print(benchmark::State& state, const std::string& source) {
  bench::LexedInput input(source);
  auto tree = std::make_unique<Tree>(input.tokens());
  Item item;
  if (!parse_item_into(state, *tree, input.range(), item)) return;
  for (auto _ : state) {
    if (input.renew_if_grown(state)) {
      state.PauseTiming();
      tree = std::make_unique<Tree>(input.tokens());
      bool parsed = parse_item_into(state, *tree, input.range(), item);
      state.ResumeTiming();
      if (!parsed) return;
    }
    TokenRange out = print(*tree, item.node);
    if (out.size() != input.range().size()) {
      state.SkipWithError("printed a different number of tokens");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  set_rates(state, source.size(), input.range().size());
}

void BM_ParseTrait(benchmark::State& state) { run_parse(state, bench::trait_source(static_cast<size_t>(state.range(0)))); }
void BM_ParseBody(benchmark::State& state) { run_parse(state, bench::long_body_source(static_cast<size_t>(state.range(0)))); }
void BM_PrintTrait(benchmark::State& state) { run_print(state, bench::trait_source(static_cast<size_t>(state.range(0)))); }
void BM_PrintBody(benchmark::State& state) { run_print(state, bench::long_body_source(static_cast<size_t>(state.range(0)))); }

BENCHMARK(BM_ParseTrait)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseBody)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintTrait)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintBody)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The Rust library sources (the standard library of the installed rust-src),
// read once; empty when not installed.
std::vector<std::string> library_sources() {
  std::vector<std::string> files;
  const std::filesystem::path root = "/usr/src/rustc-1.63.0/library/core/src";
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    if (entry.path().extension() != ".rs") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files.push_back(text.str());
  }
  return files;
}

void BM_RoundTripLibrary(benchmark::State& state) {
  static const std::vector<std::string> files = library_sources();
  if (files.empty()) {
    state.SkipWithError("library sources not installed");
    return;
  }
  size_t bytes = 0;
  size_t tokens = 0;
  for (auto _ : state) {
    bytes = 0;
    tokens = 0;
    for (const std::string& source : files) {
      LexedSource lexed = lex(source);
      // Files the parser does not take (exceptions of the corpus test) are
      // left out of the figure rather than stopping the benchmark.
      if (lexed.error) continue;
      Tree tree(lexed.tokens);
      ParseStream input(tree, lexed.range, Span::call_site());
      if (!parse_all(input, parse_file)) continue;
      TokenRange out = print(tree, input.result().front());
      benchmark::DoNotOptimize(out);
      bytes += source.size();
      tokens += lexed.range.size();
    }
  }
  if (bytes == 0) {
    state.SkipWithError("no library file parsed");
    return;
  }
  set_rates(state, bytes, tokens);
}

BENCHMARK(BM_RoundTripLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pinfut
