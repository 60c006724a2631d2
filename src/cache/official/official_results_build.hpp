#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Every official result row (a JSON array of official result rows): the overview pages of the
// catalogue, then the detail pages derived from their rows, each read from the cache or
// fetched once with one client of its own. Rows of the same election type, jurisdiction,
// date and party are merged (an overview row beats a detail row, a row with seats one
// without); the result is sorted by election type, jurisdiction, year descending and party,
// texts by code point. The connection is the open poll database, for the election dates.
support::Json build_official_results(const RuntimePaths& paths, support::Database& connection);

}  // namespace stimmwaage::cache
