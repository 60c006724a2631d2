#pragma once

#include <string_view>

#include "cache/monitor/catalogue.hpp"
#include "cache/official/election_dates.hpp"
#include "cache/official/official_result_row.hpp"

namespace stimmwaage::cache {

// Both parsers take the page's HTML text, its official page row (of which they use url, title,
// election_type, jurisdiction; on detail pages also year and publication_date) and the
// election dates, and return official result rows in grid order, top to
// bottom and left to right. Nothing a page holds makes them fail: what cannot be read gives
// no row.

// An overview page: the page's largest table, a row naming the elections (one column pair
// each), a row marking each column "%" or "Sitze", then one row per party.
OfficialResultRows parse_official_results_html(std::string_view html, const OfficialPageRow& page,
                                               const ElectionDateLookup& lookup);

// A detail page of one election: the first table whose three header rows (election and year,
// kind of vote, count or "%") offer a share column for the page's year decides the page.
OfficialResultRows parse_official_detail_results_html(std::string_view html, const OfficialPageRow& page,
                                                      const ElectionDateLookup& lookup);

}  // namespace stimmwaage::cache
