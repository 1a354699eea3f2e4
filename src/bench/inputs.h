// Inputs of the engine micro-benchmarks: large annotated items written as
// source text, sized by a count so that scaling shows. Header-only; used by
// the *_bench.cpp files only, never by the engine.
#ifndef PINFUT_BENCH_INPUTS_H_
#define PINFUT_BENCH_INPUTS_H_

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <utility>

#include "lexer/lexer.h"
#include "token/token.h"

namespace pinfut::bench {

// `#[pinfut]`-style trait (without the attribute, as the macro receives it)
// with `methods` async methods cycling through borrowed, owned and
// destructured parameters, declarations and default bodies using `self`,
// `Self` and macros.
inline std::string trait_source(size_t methods) {
  std::string out = "pub trait Big: Send + Sync {\n    const KIND: &'static str;\n";
  for (size_t i = 0; i < methods; ++i) {
    std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        out += "    async fn get_" + n + "(&self, key: &str) -> Option<String>;\n";
        break;
      case 1:
        out += "    async fn put_" + n + "(&mut self, key: String, value: Vec<u8>) -> bool;\n";
        break;
      case 2:
        out += "    async fn area_" + n +
               "(&self, (w, h): (u32, u32), Point { x, y }: Point) -> u64 {\n"
               "        let base = u64::from(w) * u64::from(h);\n"
               "        base + (x.abs() + y.abs()) as u64 + self.weight()\n    }\n";
        break;
      default:
        out += "    async fn labels_" + n +
               "(&self, n: usize) -> Vec<String> {\n"
               "        let mut out = Vec::with_capacity(n);\n"
               "        for i in 0..n {\n"
               "            out.push(format!(\"{}-{}-{}\", Self::KIND, i, self.weight()));\n"
               "        }\n        out\n    }\n";
        break;
    }
  }
  out += "}\n";
  return out;
}

// A trait impl with one async method whose body has `lines` statements, one
// a line: bindings, compound assignments, conditionals and macro calls.
inline std::string long_body_source(size_t lines) {
  std::string out =
      "impl Runner for Machine {\n    async fn run(&self, input: Vec<u64>, (lo, hi): (u64, u64)) -> u64 {\n"
      "        let mut total = 0u64;\n";
  for (size_t i = 0; i < lines; ++i) {
    std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        out += "        let v" + n + " = input.get(" + n + " % input.len()).copied().unwrap_or(lo) + self.base;\n";
        break;
      case 1:
        out += "        total = total.wrapping_add(v" + std::to_string(i - 1) + " * 2 + hi);\n";
        break;
      case 2:
        out += "        if total > " + n + " { total -= Self::STEP; } else { total += 1; }\n";
        break;
      default:
        out += "        assert!(total != " + n + ", \"unexpected total {} at " + n + "\", total);\n";
        break;
    }
  }
  out += "        total\n    }\n}\n";
  return out;
}

// A lexed input that the timed code appends its results to: the entry and
// the printer append to the buffer they read. Once the buffer has grown to
// several times the input, it is lexed again with the timer paused, so that
// memory stays bounded however many iterations run.
class LexedInput {
 public:
  explicit LexedInput(std::string source) : source_(std::move(source)), lexed_(lex(source_)) {}

  const std::string& source() const { return source_; }
  LexedSource& lexed() { return lexed_; }
  TokenBuffer& tokens() { return lexed_.tokens; }
  TokenRange range() const { return lexed_.range; }

  // Call at the start of an iteration; true when the buffer was lexed again,
  // which invalidates everything built over it.
  bool renew_if_grown(benchmark::State& state) {
    if (lexed_.tokens.size() <= 8 * size_t{lexed_.range.size()} + 1024) return false;
    state.PauseTiming();
    lexed_ = lex(source_);
    state.ResumeTiming();
    return true;
  }

 private:
  std::string source_;
  LexedSource lexed_;
};

}  // namespace pinfut::bench

#endif  // PINFUT_BENCH_INPUTS_H_
