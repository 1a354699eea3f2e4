// Parser and printer throughput: the annotated item parsed from tokens, the
// parsed item printed back to tokens, and the whole round trip (lex, parse,
// print) over the Rust library sources when they are installed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/inputs.h"
#include "lexer/lexer.h"
#include "parse.h"
#include "syntax/parser.h"
#include "syntax/print.h"

namespace pinfut {
namespace {

void set_rates(benchmark::State& state, size_t bytes, size_t tokens) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
}

void run_parse(benchmark::State& state, const std::string& source) {
  LexedSource lexed = lex(source);
  for (auto _ : state) {
    Result<Item> item = parse_all(lexed.tokens, Span::call_site(), Item::parse);
    if (!item.ok()) {
      state.SkipWithError(item.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(item);
  }
  set_rates(state, source.size(), count_token_trees(lexed.tokens));
}

void run_print(benchmark::State& state, const std::string& source) {
  LexedSource lexed = lex(source);
  Result<Item> item = parse_all(lexed.tokens, Span::call_site(), Item::parse);
  if (!item.ok()) {
    state.SkipWithError(item.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    TokenStream out;
    item->to_tokens(out);
    if (out.size() != lexed.tokens.size()) {
      state.SkipWithError("printed a different number of tokens");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  set_rates(state, source.size(), count_token_trees(lexed.tokens));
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
      auto file = parse_all(lexed.tokens, Span::call_site(), parse_file);
      if (!file.ok()) continue;
      TokenStream out = print(*file);
      benchmark::DoNotOptimize(out);
      bytes += source.size();
      tokens += count_token_trees(lexed.tokens);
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
