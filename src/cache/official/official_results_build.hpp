#pragma once

#include <functional>
#include <string>

#include "cache/monitor/catalogue.hpp"
#include "cache/official/election_dates.hpp"
#include "cache/official/official_result_row.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/site_address.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Every official result row: the overview pages of the
// catalogue on the site, then the detail pages derived from their rows, each read from the cache or
// fetched once with one client of its own. Rows of the same election type, jurisdiction,
// date and party are merged (an overview row beats a detail row, a row with seats one
// without); the result is sorted by election type, jurisdiction, year descending and party,
// texts by code point. The connection is the open poll database, for the election dates.
OfficialResultRows build_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                                          support::Database& connection);

// The HTML text of an official page; empty when it cannot be had.
using OfficialPageText = std::function<std::string(const OfficialPageRow& page)>;

// The same rows dated by the given election dates, every page's text taken from page_text (the
// cached copies alone, say).
OfficialResultRows build_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                                          const ElectionDateLookup& dates, const OfficialPageText& page_text);

}  // namespace stimmwaage::cache
