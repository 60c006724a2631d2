/*
 * Builds the Markdown summary of an extraction run and writes it to a file. The text is gathered
 * as a list of lines: a fixed part with the totals, then up to three tables computed from the
 * observations and party values, all joined at the end. The table builders group with ordered
 * maps, so row order does not depend on input order. The variants that write take the current time
 * and pass through summary_text, so all of them give the same layout.
 */
#include "scrape/extraction_summary.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

#include "support/atomic_file.hpp"
#include "support/line_end.hpp"
#include "support/markdown_table.hpp"
#include "support/table.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::scrape {
namespace {

using support::Table;

// The cut also applies among ties: when parties share the last count that fits, those later in
// name order are left out.
constexpr std::size_t MOST_FREQUENT_PARTIES = 30;

using Scope = std::tuple<std::string, std::string, std::string>;  // election type, page kind, jurisdiction

// The order of the tuple's parts is also the sort order of the table rows: election type, then
// page kind, then jurisdiction.
Scope scope_of(const Observation& o) {
  return {o.election_type, std::string(page_kind_name(o.page_kind)), o.jurisdiction};
}

// A new scope starts at zero, so its first observation makes the count 1. Scopes without
// observations get no row.
Table counts_by_scope(const std::vector<Observation>& observations) {
  std::map<Scope, std::int64_t> counts;
  for (const Observation& observation : observations) {
    ++counts[scope_of(observation)];
  }
  Table table{{"election_type", "page_kind", "jurisdiction", "observations"}, {}};
  for (const auto& [scope, count] : counts) {
    table.rows.push_back({std::get<0>(scope), std::get<1>(scope), std::get<2>(scope), count});
  }
  return table;
}

// Dates are compared as text, which matches calendar order only for fixed-width forms with the
// year first, such as 2024-09-30 before 2024-10-01. A scope whose observations all lack a date
// appears in the counts but not here.
Table date_coverage(const std::vector<Observation>& observations) {
  std::map<Scope, std::pair<std::string, std::string>> ranges;
  for (const Observation& observation : observations) {
    if (!observation.publication_date) {
      continue;
    }
    const std::string& date = *observation.publication_date;
    // The first date of a scope becomes both ends of its range, and a range already there is left
    // alone. With 2024-05-02 and then 2024-03-01 the range starts as May to May and is widened to
    // March to May.
    auto [range, inserted] = ranges.try_emplace(scope_of(observation), date, date);
    range->second.first = std::min(range->second.first, date);
    range->second.second = std::max(range->second.second, date);
  }
  Table table{{"election_type", "page_kind", "jurisdiction", "min", "max"}, {}};
  for (const auto& [scope, range] : ranges) {
    table.rows.push_back(
        {std::get<0>(scope), std::get<1>(scope), std::get<2>(scope), range.first, range.second});
  }
  return table;
}

// Counts rows, not percents: a party with 3 percent in forty polls ranks above one with 30 percent
// in ten.
Table most_frequent_parties(const std::vector<PartyValue>& values) {
  std::map<std::string, std::int64_t> counts;
  for (const PartyValue& value : values) {
    ++counts[value.party];
  }
  std::vector<std::pair<std::string, std::int64_t>> ranked(counts.begin(), counts.end());
  // The map is in party order already, so a stable sort by count keeps ties by party.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // The minimum keeps resize from growing a short list, which would add rows with an empty party
  // and a count of 0.
  ranked.resize(std::min(ranked.size(), MOST_FREQUENT_PARTIES));
  Table table{{"party", "rows"}, {}};
  for (const auto& [party, count] : ranked) {
    table.rows.push_back({party, count});
  }
  return table;
}

// The empty lines set the table apart from its heading and from the next block, so that Markdown
// does not run them together. The last one also gives the finished text its closing line break.
void append_table_block(std::vector<std::string>& lines, std::string_view heading, const Table& table) {
  lines.emplace_back(heading);
  lines.emplace_back();
  for (std::string& line : support::markdown_table_lines(table)) {
    lines.push_back(std::move(line));
  }
  lines.emplace_back();
}

std::string heading_name(std::string_view domain) {
  std::string name(domain);
  if (!name.empty()) {
    // The cast is needed because toupper is undefined for negative values other than EOF, and a
    // plain char can be negative. Only the first byte changes.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return name;
}

// The separator stands only between lines, so a closing line break needs an empty last entry: "a",
// "b" and "" joined with a line feed give two line feeds, the second at the very end.
std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      text += separator;
    }
    text += lines[i];
  }
  return text;
}

}  // namespace

// The time comes in as text and the clock is not read here, so the heading and totals depend on
// the arguments alone. The list of outputs is fixed text and does not follow from which files were
// written.
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values, std::size_t coalition_count,
                         std::string_view domain, std::string_view fetched_at) {
  std::vector<std::string> lines{
      "# " + heading_name(domain) + " extraction summary",
      "",
      "Fetched at: " + std::string(fetched_at),
      "Pages fetched: " + std::to_string(pages.size()),
      "Normalized observations: " + std::to_string(observations.size()),
      "Party-value rows: " + std::to_string(values.size()),
      "Coalition rows: " + std::to_string(coalition_count),
      "",
      "## Outputs",
      "",
      "- `stimmwaage.sqlite`: SQLite database with raw cells, normalized poll values and coalition sums.",
      "- `poll_observations.csv`: one row per poll/election-result observation.",
      "- `poll_values_long.csv`: one row per observation and party.",
      "- `poll_values_wide.csv`: observation metadata plus party columns.",
      "- `coalition_sums.csv`: all 2- to 5-party combinations from observed parties with percentage "
      "and simple seat estimates.",
      "- `coalition_sums_latest_common.csv`: latest named/common coalitions per jurisdiction.",
      "- `raw_html/`: downloaded source pages.",
      "",
      "## Seat model caveat",
      "",
      "Seat estimates are a simplified Sainte-Lague allocation from poll percentages.",
      "Bundestag and Landtag use a simplified 5% threshold except SSW; Europawahl uses no threshold.",
      "They do not model constituency seats, overhang/compensation seats, Grundmandatsklausel, "
      "direct-seat effects,",
      "state-specific minority exceptions beyond SSW, or historical chamber-size changes.",
      "Use `percent_sum` for source-faithful coalition totals and treat `seat_estimate` as a "
      "screening metric.",
      "",
  };
  // Skips the headings when there would be nothing to count. If observations exist but none has a
  // date, the coverage table still appears, with its column names and no rows.
  if (!observations.empty()) {
    append_table_block(lines, "## Observation counts by scope", counts_by_scope(observations));
    append_table_block(lines, "## Date coverage", date_coverage(observations));
  }
  if (!values.empty()) {
    append_table_block(lines, "## Most frequent parties", most_frequent_parties(values));
  }
  // The last line is empty, so the text ends with a line break.
  return joined(lines, support::LINE_END);
}

// Only the number of coalition rows enters the text, so a caller that no longer holds the rows can
// use the overload with the count.
std::string summary_text(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                         const std::vector<PartyValue>& values,
                         const std::vector<CoalitionRow>& coalitions, std::string_view domain,
                         std::string_view fetched_at) {
  return summary_text(pages, observations, values, coalitions.size(), domain, fetched_at);
}

// The time is taken when the text is made, not when it is written, so a later write_summary_text
// does not change the time shown.
std::string summary_text_now(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                             const std::vector<PartyValue>& values, std::size_t coalition_count,
                             std::string_view site_domain) {
  return summary_text(pages, observations, values, coalition_count, site_domain, support::local_now_with_offset());
}

void write_summary_text(const std::filesystem::path& out_dir, std::string_view text) {
  support::write_file_atomically(out_dir / "extraction_summary.md", text);
}

void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, std::size_t coalition_count,
                   const std::filesystem::path& out_dir, std::string_view site_domain) {
  // The text is complete before the file is touched, so an exception while building it leaves an
  // earlier summary in place.
  write_summary_text(out_dir, summary_text_now(pages, observations, values, coalition_count, site_domain));
}

void write_summary(const std::vector<Page>& pages, const std::vector<Observation>& observations,
                   const std::vector<PartyValue>& values, const std::vector<CoalitionRow>& coalitions,
                   const std::filesystem::path& out_dir, std::string_view site_domain) {
  write_summary(pages, observations, values, coalitions.size(), out_dir, site_domain);
}

}  // namespace stimmwaage::scrape
