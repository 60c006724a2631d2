// Reading a large institute page: the structured and the raw table view, side by side with
// libxml2's bare parse of the same bytes, whose time is the floor for any reading.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <fmt/format.h>
#include <libxml/HTMLparser.h>

#include "scrape/normalisers.hpp"
#include "scrape/pages.hpp"
#include "scrape/table_reader.hpp"
#include "support/site_address.hpp"


namespace {

using namespace stimmwaage::scrape;

constexpr int ROWS = 20'000;
// Recover, no network, quiet, huge documents, ignore meta charset, no default DTD: the
// options the document layer parses with.
constexpr int BARE_PARSE_OPTIONS = 1 | (1 << 11) | (1 << 5) | (1 << 6) | (1 << 19) | (1 << 21) | (1 << 2);

const char* const PARTIES[] = {"CDU/CSU", "SPD", "GRÜNE", "FDP", "DIE LINKE", "AfD", "BSW"};
const char* const INSTITUTES[] = {"Allensbach", "Verian (Emnid)", "Forsa", "Forsch&shy;ungs&shy;gruppe Wahlen",
                                  "GMS", "Infratest dimap", "INSA", "YouGov"};
const char* const CLIENTS[] = {"FAZ", "Bild am Sonntag", "RTL / n-tv", "ZDF", "ARD", "Bild"};

std::string percent(int tenths) {
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " %";
}

std::string poll_row(int row) {
  const int day = row % 28 + 1;
  const int month = row % 12 + 1;
  const int year = 2024 - row / 400;
  const std::string date = fmt::format("{:02d}.{:02d}.{:04d}", day, month, year);
  std::string html = "<tr><td class=\"s\">" + date + "</td><td>" +
                     INSTITUTES[row % 8] + "</td><td>" + CLIENTS[row % 6] + "</td>";
  for (int party = 0; party < 7; ++party) {
    html += "<td>" + percent(50 + (row * 37 + party * 91) % 300) + "</td>";
  }
  html += row % 5 == 0 ? "<td>FW 2 %, Sonst. 3,5 %</td>" : "<td>" + percent(40 + row % 30) + "</td>";
  html += "<td>" + percent(100 + row % 150) + "</td>";
  html += "<td>T &#8226; " + std::to_string(1 + row % 3) + "." +
          std::to_string(100 + row % 900) + "</td><td>" + std::to_string(day) +
          ".&ndash;" + std::to_string(day + 3) + "." + std::to_string(month) + ".</td></tr>\n";
  return html;
}

std::string election_row(int row) {
  std::string html = "<tr><td colspan=\"3\" class=\"w\">Bundestagswahl am 26.09.2021</td>";
  for (int party = 0; party < 9; ++party) html += "<td>" + percent(40 + row % 200) + "</td>";
  return html + "<td rowspan=\"1\"></td><td>&nbsp;</td></tr>\n";
}

// An institute page as the polling site writes one: a title table, one large poll table, a
// navigation table and some page furniture.
std::string institute_page() {
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Umfragen</title>"
      "<style>td{padding:0}</style><script>var x = '<table>';</script></head><body>"
      "<table class=\"title\"><tr><td>Sonntagsfrage Bundestagswahl [mehr]</td></tr></table>"
      "<table class=\"wilko\"><thead><tr><th>Datum</th><th>Institut</th><th>Auftrag- geber</th>";
  for (const char* party : PARTIES) html += std::string("<th>") + party + "</th>";
  html += "<th>Sonstige</th><th>Nichtwähler/ Unentschl.</th><th>Befragte</th><th>Zeitraum</th>"
          "</tr></thead><tbody>\n";
  for (int row = 0; row < ROWS; ++row) html += row % 100 == 99 ? election_row(row) : poll_row(row);
  html += "</tbody></table><table><tr><td><a href=\"/umfragen/\">Übersicht</a></td>"
          "<td><a href=\"/umfragen/archiv/2021.htm\">Archiv</a></td></tr></table>"
          "<!-- Ende --></body></html>\n";
  return html;
}

const std::string& page() {
  static const std::string html = institute_page();
  return html;
}

void set_throughput(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page().size()));
  state.counters["page_MB"] = static_cast<double>(page().size()) / 1e6;
}

void BM_LibxmlBareParse(benchmark::State& state) {
  const std::string& html = page();
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                  BARE_PARSE_OPTIONS);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  set_throughput(state);
}

void BM_ReadTables(benchmark::State& state) {
  for (auto _ : state) {
    auto tables = read_tables(page());
    benchmark::DoNotOptimize(tables);
  }
  set_throughput(state);
}

void BM_RawTableRows(benchmark::State& state) {
  for (auto _ : state) {
    auto raw = raw_table_rows_from_html(page());
    benchmark::DoNotOptimize(raw);
  }
  set_throughput(state);
}

// What the scrape run does with each page: both views.
void BM_WholeReading(benchmark::State& state) {
  for (auto _ : state) {
    auto tables = read_tables(page());
    auto raw = raw_table_rows_from_html(page());
    benchmark::DoNotOptimize(tables);
    benchmark::DoNotOptimize(raw);
  }
  set_throughput(state);
}

// The same with one parse shared by both views and the title.
void BM_WholeReadingOneParse(benchmark::State& state) {
  for (auto _ : state) {
    const auto document = stimmwaage::support::HtmlDocument::parse(page());
    auto title = page_heading(document);
    auto tables = read_tables(document);
    auto raw = raw_table_rows_from_html(document);
    benchmark::DoNotOptimize(title);
    benchmark::DoNotOptimize(tables);
    benchmark::DoNotOptimize(raw);
  }
  set_throughput(state);
}

// The next step of the scrape run: the poll table, once read, turned into observations and
// party values (every row's metadata, party cells and small-party lists).
void BM_NormalizeDataframeTable(benchmark::State& state) {
  const std::vector<StructuredTable> tables = read_tables(page());
  const StructuredTable& polls = tables.at(1);
  const std::string url = stimmwaage::support::environment_site_address().base + "/umfragen/forsa.htm";
  for (auto _ : state) {
    auto records = normalize_poll_table(polls, url, 1, 1, "Forsa (Gesellschaft für Sozialforschung)", 1);
    benchmark::DoNotOptimize(records);
  }
  const auto rows = static_cast<double>(state.iterations()) * static_cast<double>(polls.rows.size());
  state.counters["rows_per_second"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  set_throughput(state);
}

BENCHMARK(BM_LibxmlBareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawTableRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReadingOneParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeDataframeTable)->Unit(benchmark::kMillisecond);

// Prints each reading's time as a multiple of the bare parse after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto bare = seconds_.find("BM_LibxmlBareParse");
    if (bare == seconds_.end() || bare->second <= 0) return;
    for (const auto& [name, time] : seconds_) {
      std::printf("%-22s %6.2f x the bare libxml2 parse\n", name.c_str(), time / bare->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
