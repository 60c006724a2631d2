// Coalition rows of a whole run's observations and of a single poll.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "scrape/coalition_rows.hpp"

namespace {

using stimmwaage::scrape::Observation;
using stimmwaage::scrape::PartyValue;

// The order matters: federal_polls takes names from the front, so a poll of 8 stops at FW and
// leaves out SSW and PIRATEN. The length, 10, is also the largest party count it can be asked for.
constexpr std::array<const char*, 10> PARTIES = {"CDU/CSU", "AfD", "SPD", "GRUENE", "LINKE",
                                                 "BSW",     "FDP", "FW",  "SSW",    "PIRATEN"};

// Values belong to an observation through observation_id, not through their position; the two
// lists have the shape coalition_rows takes.
struct Dataset {
  std::vector<Observation> observations;
  std::vector<PartyValue> values;
};

// Federal polls of 8, 9 and 10 parties in turn, shares between 1 and 35 percent, so every party
// is a candidate; some fall below the threshold.
Dataset federal_polls(std::size_t count, std::size_t fixed_parties = 0) {
  // A fixed seed gives the same polls on each run, so timings can be compared.
  std::mt19937 random(20250223);
  std::uniform_real_distribution<double> share(1.0, 35.0);
  Dataset data;
  data.observations.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Observation o;
    o.observation_id = static_cast<std::int64_t>(i + 1);
    o.page_kind = stimmwaage::scrape::PageKind::bundestag_institute;
    o.election_type = "bundestag";
    o.jurisdiction = "Deutschland";
    o.row_kind = stimmwaage::scrape::RowKind::poll;
    data.observations.push_back(o);
    // Zero means no fixed count: i = 0, 1, 2, 3 give 8, 9, 10, 8 parties. That averages 9, so
    // 30,000 polls carry 270,000 values.
    const std::size_t parties = fixed_parties != 0 ? fixed_parties : 8 + i % 3;
    for (std::size_t p = 0; p < parties; ++p) {
      // Cuts to one decimal without rounding: 12.37 becomes 123, then 12.3.
      const double percent = static_cast<double>(static_cast<int>(share(random) * 10)) / 10;
      data.values.push_back({o.observation_id, PARTIES[p], percent, ""});
    }
  }
  return data;
}

void BM_CoalitionRowsOfRun(benchmark::State& state) {
  const Dataset data = federal_polls(static_cast<std::size_t>(state.range(0)));
  std::size_t rows = 0;
  for (auto _ : state) {
    auto result = stimmwaage::scrape::coalition_rows(data.observations, data.values);
    rows = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  // The library multiplies this by the iterations and divides by the time, so the rows of a single
  // pass are the right number to hand in.
  state.counters["rows_per_second"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall-clock time is used, so work done on threads other than the calling one would be counted
// too.
BENCHMARK(BM_CoalitionRowsOfRun)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoalitionRowsOfOneEightPartyPoll(benchmark::State& state) {
  // A fixed count of 8 replaces the turn of 8, 9 and 10.
  const Dataset data = federal_polls(1, 8);
  std::size_t rows = 0;
  for (auto _ : state) {
    auto result = stimmwaage::scrape::coalition_rows(data.observations, data.values);
    rows = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CoalitionRowsOfOneEightPartyPoll)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
