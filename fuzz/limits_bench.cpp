// Time of the entry on the long inputs of the limit tests, at several sizes,
// with the complexity fit Google Benchmark computes: both should come out
// linear (O(N)). Each iteration checks that the item was accepted.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/inputs.h"
#include "expand/entry.h"
#include "lexer/lexer.h"

namespace {

std::string methods(size_t n) {
  std::string out = "trait Many {";
  for (size_t i = 0; i < n; ++i) out += " async fn m" + std::to_string(i) + "(&self, x: &str) -> u8;";
  return out + " }";
}

// Five tokens a statement.
std::string long_body(size_t tokens) {
  std::string out = "impl Tr for S { async fn f(&self) { ";
  for (size_t i = 0; i < tokens / 5; ++i) out += "let x = 1; ";
  return out + "} }";
}

// `::core::compile_error! { .. }`: eight tokens, the sixth the macro's name.
bool refused(const pinfut::TokenBuffer& tokens, pinfut::TokenRange out) {
  return pinfut::count_top_level(tokens, out) == 8 && tokens.is_word(pinfut::TokenId{out.begin + 5}, "compile_error");
}

void run(benchmark::State& state, const std::string& source) {
  pinfut::bench::LexedInput input(source);
  if (input.lexed().error) {
    state.SkipWithError("the input does not lex");
    return;
  }
  for (auto _ : state) {
    input.renew_if_grown(state);
    pinfut::TokenRange out = pinfut::pinfut(input.tokens(), {}, input.range());
    if (refused(input.tokens(), out)) {
      state.SkipWithError("the input was refused");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  // Input tokens, as the compiler hands them over (the ranges count groups
  // too).
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(state.iterations() * input.lexed().ranges.size()),
                                                benchmark::Counter::kIsRate);
  state.SetComplexityN(state.range(0));
}

void BM_Methods(benchmark::State& state) { run(state, methods(static_cast<size_t>(state.range(0)))); }
void BM_BodyTokens(benchmark::State& state) { run(state, long_body(static_cast<size_t>(state.range(0)))); }

BENCHMARK(BM_Methods)->RangeMultiplier(2)->Range(6'250, 50'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_BodyTokens)
    ->RangeMultiplier(2)
    ->Range(125'000, 1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
