#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cache/store/runtime_paths.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Observation id to the cells of the raw table row it was read from.
using RawRowMap = std::map<std::int64_t, std::vector<std::string>>;

// The raw rows of observations whose source the database does not record (a database of an
// earlier version, or a page kept from one), found again in the stored copies of their pages.
// observations_query selects observation_id, page_id, table_index, row_index, page_kind,
// raw_meta_json and the page's raw_path, ordered by page. The stored positions count tables and
// rows as the observation's normaliser did, so the row is found with the scraper's own readers;
// a copy is used only when its raw view is exactly the page's raw cells in the database.
// Observations carried over from an earlier run (as their row metadata says), overview columns
// and rows of a page whose stored copy changed or is gone get no entry.
void add_rows_from_stored_pages(const RuntimePaths& paths, support::Database& db, std::string_view observations_query,
                                RawRowMap& rows);

}  // namespace stimmwaage::cache
