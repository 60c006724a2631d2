// The whole reading of a page as the scrape run does it (parse, title, both table views and
// the normalisers) on pages made to be slow: the fixture of unclosed nested tables, and pages
// of up to 1 MB of deep nesting, many tables, wide spans and long cells. Each should take time
// in proportion to its size.
#include <benchmark/benchmark.h>

#include <string>

#include "scrape/pages.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/html_document.hpp"

namespace {

using namespace stimmwaage;

constexpr std::size_t MEGABYTE = 1024 * 1024;

// Adds whole units while the tail still fits, so the page stays within size as long as head and
// tail alone do, and falls short by less than one unit. With a head of 12, a unit of 10, a tail of
// 8 and a size of 55, three units fit and the page has 50 bytes.
std::string repeated(std::string_view head, std::string_view unit, std::string_view tail, std::size_t size) {
  std::string html(head);
  while (html.size() + unit.size() + tail.size() <= size) html += unit;
  return html + std::string(tail);
}

// Takes finished UTF-8 text, so no charset work is timed. The url is the same for all callers,
// which gives their pages the same page kind and leaves the markup as the difference between them.
void read_whole_page(benchmark::State& state, const std::string& html) {
  const std::string url = "https://www.stimmwaage.example/umfragen/gms.htm";
  for (auto _ : state) {
    const auto document = support::HtmlDocument::parse(html);
    scrape::Page page{1, url, scrape::page_kind(url), scrape::page_heading(document), "", ""};
    const auto tables = scrape::read_tables(document);
    auto raw = scrape::raw_table_view(document);
    // Works on the page, the document and the tables of the same pass, so parsing and read_tables
    // have to come before it.
    auto records = scrape::normalize_page(page, document, tables, 1);
    benchmark::DoNotOptimize(raw);
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
  state.counters["page_KB"] = static_cast<double>(html.size()) / 1024.0;
}

void BM_UnclosedNestedTablesFixture(benchmark::State& state) {
  // The library may call a benchmark function several times while it settles the iteration count;
  // a static page is loaded once for all of those calls.
  static const std::string html =
      support::read_file(std::string(STIMMWAAGE_SOURCE_DIR) + "/tests/data/hostile/unclosed_nested_tables.htm");
  read_whole_page(state, html);
}

void BM_UnclosedNestedTables1MB(benchmark::State& state) {
  // A copy of the unit opens two tables and closes neither, so the nesting grows by two with each
  // copy.
  static const std::string html = repeated("<html><body><table><tr><td>",
                                           "<table><tr><td>Fußnote&nbsp;<table><tr><th>Grüne</th><td>", "", MEGABYTE);
  read_whole_page(state, html);
}

void BM_ClosedNestedTables1MB(benchmark::State& state) {
  std::string html = "<html><body>";
  std::size_t depth = 0;
  // Opening stops at half the size to leave room for the closing tags. A level opens with 21 bytes
  // and closes with 18, so about 24,970 levels give a page of roughly 0.93 MB.
  while (html.size() < MEGABYTE / 2) {
    html += "<table><tr><td>31,5 %";
    ++depth;
  }
  for (std::size_t i = 0; i < depth; ++i) html += "</td></tr></table>";
  read_whole_page(state, html);
}

void BM_ManySmallTables1MB(benchmark::State& state) {
  // The opposite of deep nesting: about 18,000 tables side by side, so the fixed cost per table
  // dominates.
  static const std::string html =
      repeated("<html><body>", "<table><tr><th>SPD</th></tr><tr><td>16 %</td></tr></table>", "", MEGABYTE);
  read_whole_page(state, html);
}

void BM_OneLongTable1MB(benchmark::State& state) {
  static const std::string html = repeated(
      "<html><body><table><tr><th>Datum</th><th>CDU/CSU</th><th>SPD</th><th>Befragte</th></tr>",
      "<tr><td>12.03.2024</td><td>31 %</td><td>15&nbsp;%</td><td>T • 1.002</td></tr>", "</table>", MEGABYTE);
  read_whole_page(state, html);
}

void BM_WideSpans1MB(benchmark::State& state) {
  // A 45-byte row claims 1000 by 1000 grid places, and its span reaches into the rows below.
  // Filling those places in one by one would cost far more than the page's size suggests.
  static const std::string html = repeated("<html><body><table>", "<tr><td colspan=1000 rowspan=1000>x</td></tr>",
                                           "</table>", MEGABYTE);
  read_whole_page(state, html);
}

void BM_OneLongCell1MB(benchmark::State& state) {
  // The entity, the newline and the run of blanks recur through the whole text, so whitespace
  // handling meets a single string of nearly 1 MB.
  static const std::string html = repeated("<html><body><table><tr><td>", "Grüne&nbsp; 31,5 %\n  ", "</td></tr></table>",
                                           MEGABYTE);
  read_whole_page(state, html);
}

BENCHMARK(BM_UnclosedNestedTablesFixture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedNestedTables1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedNestedTables1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySmallTables1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongTable1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideSpans1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongCell1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
