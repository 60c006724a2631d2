// Cost of the per-cell text readers, which run for every cell of every poll table.
#include <benchmark/benchmark.h>

#include <string>

#include "scrape/text_parsing.hpp"
#include "support/patterns.hpp"

namespace {

using namespace stimmwaage;

void BM_clean_text(benchmark::State& state) {
  const std::string cell = " 33,5\u00a0%\n ";
  for (auto _ : state) benchmark::DoNotOptimize(scrape::clean_text(cell));
}
BENCHMARK(BM_clean_text);

void BM_normalize_party(benchmark::State& state) {
  const std::string heading = "Bündnis 90/Die Grünen";
  for (auto _ : state) benchmark::DoNotOptimize(scrape::normalize_party(heading));
}
BENCHMARK(BM_normalize_party);

void BM_parse_percent(benchmark::State& state) {
  const std::string cell = "33,5 %";
  for (auto _ : state) benchmark::DoNotOptimize(scrape::parse_percent(cell));
}
BENCHMARK(BM_parse_percent);

void BM_parse_fieldwork(benchmark::State& state) {
  const std::string cell = "28.12.–03.01.";
  for (auto _ : state) benchmark::DoNotOptimize(scrape::parse_fieldwork(cell, "2025-01-10"));
}
BENCHMARK(BM_parse_fieldwork);

void BM_parse_sample_and_method(benchmark::State& state) {
  const std::string cell = "T • 1.502";
  for (auto _ : state) benchmark::DoNotOptimize(scrape::parse_sample_and_method(cell));
}
BENCHMARK(BM_parse_sample_and_method);

// A long text without a match: the whole subject is scanned.
void BM_percent_search_long_text(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(scrape::percent_pattern().search(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_percent_search_long_text)->Arg(100000);

// A runaway pattern must end at the match limit rather than hang.
void BM_catastrophic_pattern(benchmark::State& state) {
  const support::Pattern pattern("(a+)+$");
  const std::string text = std::string(5000, 'a') + "b";
  for (auto _ : state) benchmark::DoNotOptimize(pattern.search(text));
}
BENCHMARK(BM_catastrophic_pattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
