// The whole reading of one fetched page as the scrape run does it (decoding, parse, title, both
// table views, the rows' sources and the normalisers), on pages of up to 1 MB of every shape that matters: the
// site's own pages grown to 1 MB in each charset the site uses, poll tables with many columns or
// long cell texts, and pages made to be slow (unclosed and deep nesting, many tables, wide
// spans, long cells, deep inline markup, the hostile generators of the tests). Each should take
// time in proportion to its size.
//
//   build-release/bench/bench_page_reading_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "common/generated_pages.hpp"
#include "scrape/pages.hpp"
#include "scrape/scrape_run.hpp"
#include "scrape/source_rows.hpp"
#include "scrape/table_reader.hpp"
#include "support/atomic_file.hpp"
#include "support/html_document.hpp"
#include "support/page_decoding.hpp"
#include "support/site_address.hpp"

namespace {

using namespace stimmwaage;

constexpr std::size_t MEGABYTE = 1024 * 1024;

// The tail is counted in the loop's test, so the closing tags are part of the size limit. The unit
// must not be empty, because the loop ends by html growing.
std::string repeated(std::string_view head, std::string_view unit, std::string_view tail, std::size_t size) {
  std::string html(head);
  while (html.size() + unit.size() + tail.size() <= size) html += unit;
  return html + std::string(tail);
}

// Paths start at tests/data, so this serves both the mirror pages and the hostile ones.
std::string fixture(std::string_view relative) {
  return support::read_file(std::string(STIMMWAAGE_SOURCE_DIR) + "/tests/data/" + std::string(relative));
}

// Where the table that starts at the offset ends (its end tag counted), nested tables skipped.
std::size_t table_end(const std::string& bytes, std::size_t start) {
  // The tag at start raises the depth to 1, and the table ends where the depth is back at 0. For
  // two nested empty tables the depth goes 1, 2, 1, 0 and the result is 30, the length of all four
  // tags.
  int depth = 0;
  for (std::size_t at = start; at < bytes.size(); ++at) {
    // Matched without the closing bracket, so that tags with attributes count too. The match is on
    // lower-case text.
    if (bytes.compare(at, 6, "<table") == 0) ++depth;
    // The order of the conditions matters: the depth goes down only when an end tag has been found
    // here.
    if (bytes.compare(at, 8, "</table>") == 0 && --depth == 0) return at + 8;
  }
  // A table that is never closed reaches to the end of the page.
  return bytes.size();
}

// A page of the mirror with the body rows of its largest table repeated until it holds about
// this many bytes (with everything nested in them); its bytes stay in the page's own charset.
std::string grown_fixture(std::string_view relative, std::size_t size) {
  const std::string bytes = fixture(relative);
  std::size_t best_begin = 0;
  std::size_t best_end = 0;
  // The search goes on from the end of the table just measured, so the tables compared are the
  // outermost ones and nested tables are not candidates of their own.
  for (std::size_t at = bytes.find("<table"); at != std::string::npos; at = bytes.find("<table", table_end(bytes, at))) {
    const std::size_t end = table_end(bytes, at);
    // Strictly larger, so of two tables of equal size the first is kept. The starting range is
    // empty, so the first table found always replaces it.
    if (end - at > best_end - best_begin) {
      best_begin = at;
      best_end = end;
    }
  }
  // From the second row (the first is the heading) to the end of the last one.
  const std::size_t first = bytes.find("<tr", bytes.find("<tr", best_begin) + 1);
  // Searching backwards from the table's end finds its last row end, and 5 is the length of that
  // tag. The table needs a heading row and at least one body row for the range to make sense.
  const std::size_t last = bytes.rfind("</tr>", best_end) + 5;
  const std::string rows = bytes.substr(first, last - first);
  // The page is kept up to the last row, the copies follow directly, and the remainder, starting
  // with whatever closes the table, is added once at the end. A 100,000-byte page with 60,000
  // bytes of rows takes 15 copies and reaches 1,000,000 bytes; a sixteenth would pass 1,048,576.
  std::string page = bytes.substr(0, last);
  while (page.size() + rows.size() + (bytes.size() - last) <= size) page += rows;
  return page + bytes.substr(last);
}

// A generated page of the given maker sized to about 1 MB by its count.
template <typename Make>
std::string about_a_megabyte(Make make, std::size_t probe) {
  // A trial page shows how many bytes a given count produces, and the count is then scaled in
  // proportion. If a probe of 1000 gives 250,000 bytes, the final count is 4194. This comes out
  // near 1 MB when the page grows linearly with the count. Multiplying before dividing keeps the
  // integer result exact to one, and the lower limit of 1 avoids a count of zero.
  const std::size_t probe_size = make(probe).size();
  return make(std::max<std::size_t>(1, probe * MEGABYTE / probe_size));
}

// Takes the bytes as fetched, in whatever charset they are in. The path has a say in the result,
// because page_kind is worked out from the url and is then used for both the sources and the
// normalisers.
void read_whole_page(benchmark::State& state, const std::string& bytes, std::string_view path) {
  const std::string url = support::environment_site_address().base + std::string(path);
  for (auto _ : state) {
    // Decoding is inside the loop, so charset work is part of the time. That is what sets this
    // apart from reading text that is already UTF-8.
    const std::string html = support::decode_fetched_page(bytes, std::nullopt);
    const auto document = support::HtmlDocument::parse(html);
    scrape::Page page{1, url, scrape::page_kind(url), scrape::page_heading(document), "", ""};
    // Read before the tables because SourceRows needs it together with them.
    auto raw = scrape::raw_table_view(document);
    std::vector<scrape::StructuredTable> tables;
    scrape::SourceRows sources;
    // When no tables come back, tables and sources stay empty and the normalisers still run, so
    // such a page is timed on a shorter path.
    if (auto read = scrape::read_html_tables(document)) {
      // Must stay ahead of the loop below, which moves the tables out of *read; afterwards their
      // contents can't be relied on.
      sources = scrape::SourceRows(document, raw, *read, page.kind);
      for (scrape::HtmlTable& table : *read) tables.push_back(scrape::structured_table(std::move(table)));
    }
    // Gets the structured tables, so it has to follow the loop that fills them.
    auto records = scrape::normalize_page(page, document, tables, 1);
    benchmark::DoNotOptimize(sources);
    benchmark::DoNotOptimize(raw);
    benchmark::DoNotOptimize(records);
  }
  // The rate is over the fetched bytes, not the decoded text, whose length can differ for pages
  // that aren't UTF-8.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["page_KB"] = static_cast<double>(bytes.size()) / 1024.0;
}

// All generated and hostile pages are read under this one path, so they get the same page kind and
// their timings differ by markup alone.
constexpr std::string_view INSTITUTE = "/umfragen/gms.htm";

// The site's own pages, each grown to 1 MB, in their charsets.
void BM_FixtureInstituteUtf8(benchmark::State& state) {
  // Static, so the growing is done once even if the library calls the function again with a larger
  // iteration count. The path handed on matches the fixture, which gives the page the kind it has
  // on the site.
  static const std::string html = grown_fixture("mirror/umfragen/gms.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/gms.htm");
}
void BM_FixtureInstituteIso88591(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/verian.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/verian.htm");
}
void BM_FixtureInstituteWindows1252(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/allensbach.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/allensbach.htm");
}
void BM_FixtureWideRowsUtf8(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/ipsos.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/ipsos.htm");
}
void BM_FixtureStateWindows1252(benchmark::State& state) {
  // Uses the path below landtage, so the kind is worked out from a state page's address and not
  // from an institute's.
  static const std::string html = grown_fixture("mirror/umfragen/landtage/nrw.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/landtage/nrw.htm");
}
void BM_FixtureByStateUtf8(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/laender.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/laender.htm");
}
void BM_FixtureEuropeUtf8(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/europawahl.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/europawahl.htm");
}
void BM_FixtureOverviewUtf8(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/index.htm", MEGABYTE);
  // The overview is passed under its folder path and not as index.htm, so page_kind sees the
  // address in that form.
  read_whole_page(state, html, "/umfragen/");
}
void BM_FixtureArchiveUtf8(benchmark::State& state) {
  static const std::string html = grown_fixture("mirror/umfragen/archiv/2021.htm", MEGABYTE);
  read_whole_page(state, html, "/umfragen/archiv/2021.htm");
}

// Generated poll tables.
void BM_InstitutePage1MB(benchmark::State& state) {
  // The 1000 is the count for the trial page, not the final one.
  static const std::string html = about_a_megabyte(testing::large_institute_page, 1000);
  read_whole_page(state, html, INSTITUTE);
}

void BM_OneLongTable1MB(benchmark::State& state) {
  // A single closed table with four short columns: the row count is what grows, while the work per
  // row stays small.
  static const std::string html = repeated(
      "<html><body><table><tr><th>Datum</th><th>CDU/CSU</th><th>SPD</th><th>Befragte</th></tr>",
      "<tr><td>12.03.2024</td><td>31 %</td><td>15&nbsp;%</td><td>T • 1.002</td></tr>", "</table>", MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

// The heading row is written once as the head and the body row is the repeated unit, so the table
// keeps its shape at any size.
std::string many_columns_page(std::size_t columns) {
  std::string html = "<html><body><table><tr><th>Datum</th>";
  for (std::size_t column = 0; column < columns; ++column) html += "<th>Partei" + std::to_string(column) + "</th>";
  html += "</tr>";
  std::string row = "<tr><td>12.03.2024</td>";
  // The remainder keeps the shares between 0 and 39. With 1000 columns a row takes about 12,800
  // bytes, so the page holds around 80 rows: few rows, but very wide ones.
  for (std::size_t column = 0; column < columns; ++column) row += "<td>" + std::to_string(column % 40) + " %</td>";
  row += "</tr>\n";
  return repeated(html, row, "</table></body></html>", MEGABYTE);
}

void BM_ManyColumns1MB(benchmark::State& state) {
  static const std::string html = many_columns_page(1000);
  read_whole_page(state, html, INSTITUTE);
}

void BM_LongCellTexts1MB(benchmark::State& state) {
  // The phrase has 60 bytes, so the loop stops after 34 copies at 2,040 bytes. The length sits in
  // the remarks column while the share cells stay short.
  std::string words;
  while (words.size() < 2000) words += "Befragung unter Wahlberechtigten in Bayern&nbsp;und Hessen, ";
  static const std::string html = repeated(
      "<html><body><table><tr><th>Datum</th><th>CDU/CSU</th><th>SPD</th><th>Anmerkung</th></tr>",
      "<tr><td>12.03.2024</td><td>31 %</td><td>15 %</td><td>" + words + "</td></tr>\n", "</table>", MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

// Pages made to be slow.
void BM_UnclosedNestedTablesFixture(benchmark::State& state) {
  // Read at its own size and not grown to 1 MB, so compare it with the others by bytes per second
  // rather than by time.
  static const std::string html = fixture("hostile/unclosed_nested_tables.htm");
  read_whole_page(state, html, INSTITUTE);
}

void BM_UnclosedNestedTables1MB(benchmark::State& state) {
  // Two tables are opened per copy and the tail is empty, so nothing on the page ever brings the
  // nesting back up.
  static const std::string html = repeated("<html><body><table><tr><td>",
                                           "<table><tr><td>Fußnote&nbsp;<table><tr><th>Grüne</th><td>", "", MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

// Poll rows, each pair followed by a row whose cell opens 300 tables that are never closed, so
// that the nesting deepens all the way down the page.
void BM_PollRowsBetweenUnclosedNesting1MB(benchmark::State& state) {
  static const std::string html = [] {
    // The two poll rows are well formed and closed, so there are real records to find between the
    // nested parts.
    std::string unit =
        "<tr>\n  <td>12.03.2024</td><td>31 %</td><td>15 %</td>\n  <td>O \u2022 1.002</td><td>06.\u201311.03.</td>\n</tr>\n"
        "<tr>\n  <td>22.02.2024</td><td>30 %</td><td>16 %</td>\n  <td>O \u2022 1.005</td><td>16.\u201321.02.</td>\n</tr>\n"
        "<tr><td colspan=\"5\">";
    // Adds 4,500 bytes of opening tags to a unit of about 4,750. Some 220 copies fit, which makes
    // about 66,000 tables opened over the page.
    for (int level = 0; level < 300; ++level) unit += "<table><tr><td>";
    // Closes just the innermost cell and row, so the poll rows of the next copy go into the
    // innermost open table.
    unit += "Fu\u00dfnote</td></tr>\n";
    return repeated("<html><body><table class=\"wilko\"><thead><tr><th>Datum</th><th>CDU/CSU</th><th>SPD</th>"
                    "<th>Befragte</th><th>Zeitraum</th></tr></thead><tbody>\n",
                    unit, "</tbody></table></body></html>", MEGABYTE);
  }();
  read_whole_page(state, html, INSTITUTE);
}

void BM_ClosedNestedTables1MB(benchmark::State& state) {
  static const std::string html = [] {
    std::string page = "<html><body>";
    std::size_t depth = 0;
    // Half the size goes to opening tags. The closing text is a little shorter, 18 bytes against
    // 21 per level, so the finished page stays below 1 MB.
    while (page.size() < MEGABYTE / 2) {
      page += "<table><tr><td>31,5 %";
      ++depth;
    }
    // One closing group per opened level, so this page is balanced, unlike the unclosed ones
    // above, and depth alone is what makes it hard.
    for (std::size_t i = 0; i < depth; ++i) page += "</td></tr></table>";
    return page;
  }();
  read_whole_page(state, html, INSTITUTE);
}

void BM_ManySmallTables1MB(benchmark::State& state) {
  // No nesting at all: each table has its own heading and one value, which brings out the set-up
  // cost per table.
  static const std::string html =
      repeated("<html><body>", "<table><tr><th>SPD</th></tr><tr><td>16 %</td></tr></table>", "", MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

void BM_WideSpans1MB(benchmark::State& state) {
  // The spans of successive rows overlap, so the grid described is vastly larger than the text.
  // The time should follow the text.
  static const std::string html = repeated("<html><body><table>", "<tr><td colspan=1000 rowspan=1000>x</td></tr>",
                                           "</table>", MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

void BM_OneLongCell1MB(benchmark::State& state) {
  // The opposite of many small cells: nearly all the page is the text of one cell, so any step
  // that copies or rescans that text repeatedly shows up here.
  static const std::string html = repeated("<html><body><table><tr><td>", "Grüne&nbsp; 31,5 %\n  ", "</td></tr></table>",
                                           MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

void BM_DeepInlineMarkupInOneCell1MB(benchmark::State& state) {
  // Three inline elements are opened per copy and none is closed, with a little text at every
  // level. About 43,700 copies fit, so the cell's text has to be gathered from a very deep tree.
  static const std::string html = repeated("<html><body><table><tr><th>SPD</th></tr><tr><td>",
                                           "<b><i><span class=\"z\">1 ", "%</td></tr></table>", MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

void BM_DeepInlineMarkupInEveryCell1MB(benchmark::State& state) {
  static const std::string html = [] {
    std::string open;
    std::string close;
    for (int level = 0; level < 20; ++level) {
      open += "<span><b>";
      // New end tags go in front, so the innermost level is closed first and the tags mirror the
      // order in open.
      close = "</b></span>" + close;
    }
    // Twenty levels put 40 elements around each text, but all are closed within the cell. Depth is
    // therefore bounded, and the extra cost comes once per cell instead of growing down the page.
    return repeated("<html><body><table><tr><th>Datum</th><th>SPD</th><th>AfD</th></tr>",
                    "<tr><td>" + open + "12.03.2024" + close + "</td><td>" + open + "16 %" + close + "</td><td>" + open +
                        "19 %" + close + "</td></tr>\n",
                    "</table>", MEGABYTE);
  }();
  read_whole_page(state, html, INSTITUTE);
}

void BM_HostileMarkup1MB(benchmark::State& state) {
  // This maker is given the size directly, so it needs no trial page from about_a_megabyte.
  static const std::string html = testing::hostile_markup_page(MEGABYTE);
  read_whole_page(state, html, INSTITUTE);
}

void BM_HostilePollPage1MB(benchmark::State& state) {
  // Here 500 is the trial count; the page that is timed uses the scaled one.
  static const std::string html = about_a_megabyte(testing::hostile_poll_page, 500);
  read_whole_page(state, html, INSTITUTE);
}

void BM_NestedTablesPage1MB(benchmark::State& state) {
  // about_a_megabyte calls its maker with one number, so the lambda fixes the second argument at
  // 40 and lets the first one scale.
  static const std::string html = about_a_megabyte([](std::size_t tables) { return testing::nested_tables_page(tables, 40); }, 500);
  read_whole_page(state, html, INSTITUTE);
}

void BM_CrowdedSonstige1MB(benchmark::State& state) {
  // Starts from a trial count of 2000, scaled in the same way as for the other generated pages.
  static const std::string html = about_a_megabyte(testing::crowded_sonstige_page, 2000);
  read_whole_page(state, html, INSTITUTE);
}

// No Arg is given here or below because each function settles its own page size. A new benchmark
// function does not run until it is registered in this list.
BENCHMARK(BM_FixtureInstituteUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureInstituteIso88591)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureInstituteWindows1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureWideRowsUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureStateWindows1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureByStateUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureEuropeUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureOverviewUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixtureArchiveUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstitutePage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongTable1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyColumns1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongCellTexts1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedNestedTablesFixture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnclosedNestedTables1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PollRowsBetweenUnclosedNesting1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedNestedTables1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySmallTables1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideSpans1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLongCell1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepInlineMarkupInOneCell1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeepInlineMarkupInEveryCell1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileMarkup1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostilePollPage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedTablesPage1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdedSonstige1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
