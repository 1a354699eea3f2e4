// The whole engine on large items: `pinfut::pinfut` (parse, expand, print)
// on tokens, and the C ABI call (decode, engine, encode) on buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "bench/inputs.h"
#include "bridge/abi.h"
#include "expand/entry.h"
#include "fuzz_support.h"
#include "lexer/lexer.h"

namespace pinfut {
namespace {

// Call it after the timing loop, when `iterations()` holds the final count. Bytes are multiplied
// by that count here, while `tokens` stays the count of one iteration: the
// `kIsIterationInvariantRate` flag makes the library multiply by the iterations and divide by the
// time.
void set_rates(benchmark::State& state, size_t bytes, size_t tokens) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsIterationInvariantRate);
}

// An expansion that failed comes back as `::core::compile_error! { .. }`; an
// item starts with an identifier.
bool expanded(const TokenBuffer& tokens, TokenRange out) { return !out.empty() && tokens.at(out.begin).is_ident(); }

void run_expand(benchmark::State& state, const std::string& source) {
  bench::LexedInput input(source);
  for (auto _ : state) {
    // The result range indexes the same buffer as the input, so output piles up there from round
    // to round. The call comes before `range()` is read for this round.
    input.renew_if_grown(state);
    TokenRange out = pinfut(input.tokens(), {}, input.range());
    if (!expanded(input.tokens(), out)) {
      state.SkipWithError("the expansion failed");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  set_rates(state, source.size(), input.range().size());
}

void run_abi(benchmark::State& state, const std::string& source) {
  LexedSource lexed = lex(source);
  std::vector<uint8_t> item;
  // Encoded once, outside the loop, so that the timed part is only the call and the release of its
  // result.
  fuzz::append_abi_input(lexed.tokens, lexed.range, item);
  for (auto _ : state) {
    PinfutBuffer out{};
    int status = pinfut_expand(nullptr, 0, item.data(), item.size(), &out);
    // Worked out before `pinfut_free`, since it reads `out.data`; the length test comes first so
    // that an empty result is not indexed.
    bool ok = status == 0 && out.len > 0 && out.data[0] != 0x02;  // not `::compile_error!`
    pinfut_free(out);
    if (!ok) {
      state.SkipWithError("the expansion failed");
      return;
    }
  }
  set_rates(state, source.size(), lexed.range.size());
}

void BM_ExpandTrait(benchmark::State& state) { run_expand(state, bench::trait_source(static_cast<size_t>(state.range(0)))); }
void BM_ExpandBody(benchmark::State& state) { run_expand(state, bench::long_body_source(static_cast<size_t>(state.range(0)))); }
void BM_AbiTrait(benchmark::State& state) { run_abi(state, bench::trait_source(static_cast<size_t>(state.range(0)))); }
void BM_AbiBody(benchmark::State& state) { run_abi(state, bench::long_body_source(static_cast<size_t>(state.range(0)))); }

// The larger argument is four times the smaller, so a cost that grows faster than the input shows
// as a lower rate.
BENCHMARK(BM_ExpandTrait)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpandBody)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AbiTrait)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AbiBody)->Arg(2500)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pinfut

BENCHMARK_MAIN();
