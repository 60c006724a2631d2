/*
 * Turns the site's overview and detail pages into one merged, sorted list of official result rows.
 * The overview pages are parsed first, because their rows decide which detail pages are read; both
 * sets then go through merged together. One entry point takes the election dates from the database
 * and the page texts through an HTTP client, then hands over to the other, which works with
 * whatever dates and texts it is given.
 */
#include "cache/official/official_results_build.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "cache/monitor/catalogue.hpp"
#include "cache/monitor/site_access.hpp"
#include "cache/official/election_dates.hpp"
#include "cache/official/official_page_source.hpp"
#include "cache/official/official_parsing.hpp"
#include "cache/official/official_result_row.hpp"
#include "support/http_client.hpp"

namespace stimmwaage::cache {
namespace {

using Parser = OfficialResultRows (*)(std::string_view, const OfficialPageRow&, const ElectionDateLookup&);

void append_page_rows(OfficialResultRows& rows, const OfficialPageRows& pages, Parser parse,
                      const OfficialPageText& page_text, const ElectionDateLookup& lookup) {
  for (const OfficialPageRow& page : pages) {
    const std::string html = page_text(page);
    // A page without text adds no rows and the remaining pages still count, whereas an exception
    // from the parser ends the whole build.
    if (html.empty()) continue;
    for (OfficialResultRow& row : parse(html, page, lookup)) rows.push_back(std::move(row));
  }
}

// The kept row gives way to an overview row when it came from a detail page, and to a row with
// seats when it has none.
bool replaces(const OfficialResultRow& kept, const OfficialResultRow& later) {
  if (kept.source_detail) return !later.source_detail;
  // An overview row without seats gives way even to a detail row that has them.
  return !kept.seats && later.seats;
}

OfficialResultRows merged(OfficialResultRows rows) {
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  // Holds the index of each key's row in kept. For keys A, B, A the third row finds index 0 and
  // either replaces that row in its slot or is dropped.
  std::map<Key, std::size_t> position;
  OfficialResultRows kept;
  for (OfficialResultRow& row : rows) {
    Key key{row.election_type, row.jurisdiction, row.publication_date, row.party};
    const auto [found, first] = position.emplace(std::move(key), kept.size());
    if (first) {
      kept.push_back(std::move(row));
    } else if (replaces(kept[found->second], row)) {
      kept[found->second] = std::move(row);
    }
  }
  // Texts compare by code point, which is the order of their UTF-8 bytes.
  std::stable_sort(kept.begin(), kept.end(), [](const OfficialResultRow& a, const OfficialResultRow& b) {
    // The years are swapped between the two sides to sort them descending: with a at 2025 and b at
    // 2021 the comparison is 2021 < 2025, so a comes first. Rows that differ only in date tie and
    // keep their order of arrival.
    return std::tie(a.election_type, a.jurisdiction, b.year, a.party) <
           std::tie(b.election_type, b.jurisdiction, a.year, b.party);
  });
  return kept;
}

}  // namespace

OfficialResultRows build_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                                          support::Database& connection) {
  support::HttpClient client{std::string(MONITOR_USER_AGENT)};
  return build_official_results(paths, site, election_date_lookup(connection),
                                [&client](const OfficialPageRow& page) { return read_or_fetch_official_html(page, client); });
}

OfficialResultRows build_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                                          const ElectionDateLookup& lookup, const OfficialPageText& page_text) {
  OfficialResultRows overview_rows;
  append_page_rows(overview_rows, official_page_rows(paths, site), &parse_official_results_html, page_text, lookup);
  OfficialResultRows rows = overview_rows;
  append_page_rows(rows, official_detail_page_rows(paths, site, overview_rows), &parse_official_detail_results_html,
                   page_text, lookup);
  return merged(std::move(rows));
}

}  // namespace stimmwaage::cache
