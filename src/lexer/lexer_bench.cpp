// Lexer throughput on large items; bytes and tokens per second.
#include <benchmark/benchmark.h>

#include "bench/inputs.h"
#include "lexer/lexer.h"

namespace pinfut {
namespace {

void run_lex(benchmark::State& state, const std::string& source) {
  size_t tokens = 0;
  for (auto _ : state) {
    LexedSource lexed = lex(source);
    // `SkipWithError` does not leave the loop by itself, so the return is needed.
    if (lexed.error) {
      state.SkipWithError(lexed.error->message.c_str());
      return;
    }
    tokens = lexed.range.size();
    benchmark::DoNotOptimize(lexed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  // This rate multiplies one pass's count by the iterations and divides by the elapsed time, so
  // `tokens` holds a single pass, not a sum.
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LexTrait(benchmark::State& state) { run_lex(state, bench::trait_source(static_cast<size_t>(state.range(0)))); }
void BM_LexBody(benchmark::State& state) { run_lex(state, bench::long_body_source(static_cast<size_t>(state.range(0)))); }

// Both benchmarks step their size up fourfold; with linear lexing, bytes per second should stay
// about level.
BENCHMARK(BM_LexTrait)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LexBody)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pinfut
