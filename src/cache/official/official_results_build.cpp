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

using support::Json;

using Parser = Json (*)(std::string_view, const Json&, const ElectionDateLookup&);

void append_page_rows(Json& rows, const Json& pages, Parser parse, const OfficialPageText& page_text,
                      const ElectionDateLookup& lookup) {
  for (const Json& page : pages) {
    const std::string html = page_text(page);
    if (html.empty()) continue;
    for (Json& row : parse(html, page, lookup)) rows.push_back(std::move(row));
  }
}

// The kept row gives way to an overview row when it came from a detail page, and to a row with
// seats when it has none.
bool replaces(const Json& kept, const Json& later) {
  if (is_detail_row(kept)) return !is_detail_row(later);
  return !has_seats(kept) && has_seats(later);
}

Json merged(Json rows) {
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  std::map<Key, std::size_t> position;
  std::vector<Json> kept;
  for (Json& row : rows) {
    Key key{text_member(row, "election_type"), text_member(row, "jurisdiction"),
            text_member(row, "publication_date"), text_member(row, "party")};
    const auto [found, first] = position.emplace(std::move(key), kept.size());
    if (first) {
      kept.push_back(std::move(row));
    } else if (replaces(kept[found->second], row)) {
      kept[found->second] = std::move(row);
    }
  }
  // Texts compare by code point, which is the order of their UTF-8 bytes.
  std::stable_sort(kept.begin(), kept.end(), [](const Json& a, const Json& b) {
    const std::string type_a = text_member(a, "election_type"), type_b = text_member(b, "election_type");
    const std::string area_a = text_member(a, "jurisdiction"), area_b = text_member(b, "jurisdiction");
    const std::string party_a = text_member(a, "party"), party_b = text_member(b, "party");
    const int year_a = whole_member(a, "year"), year_b = whole_member(b, "year");
    return std::tie(type_a, area_a, year_b, party_a) < std::tie(type_b, area_b, year_a, party_b);
  });
  Json result = Json::array();
  for (Json& row : kept) result.push_back(std::move(row));
  return result;
}

}  // namespace

Json build_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                            support::Database& connection) {
  support::HttpClient client{std::string(MONITOR_USER_AGENT)};
  return build_official_results(paths, site, election_date_lookup(connection),
                                [&client](const Json& page) { return read_or_fetch_official_html(page, client); });
}

Json build_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                            const ElectionDateLookup& lookup, const OfficialPageText& page_text) {
  Json overview_rows = Json::array();
  append_page_rows(overview_rows, official_page_rows(paths, site), &parse_official_results_html, page_text, lookup);
  Json rows = overview_rows;
  append_page_rows(rows, official_detail_page_rows(paths, site, overview_rows), &parse_official_detail_results_html,
                   page_text, lookup);
  return merged(std::move(rows));
}

}  // namespace stimmwaage::cache
