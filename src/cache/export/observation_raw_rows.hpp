#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The raw table row that each dated observation was read from: observation id (decimal text) to
// the row's cell texts, in ascending id. The scraper records each observation's row as the raw
// cells count it (table observation_sources), so the row is one query over the raw cells;
// observations without a row of their own (overview columns, observations carried over from an
// earlier run, rows the raw cells do not list) have no entry. A database of an earlier version
// records no sources: its rows, and those of observations without a recorded source, are found
// again in the stored copies of their pages as before (add_rows_from_stored_pages).
support::Json build_observation_raw_rows(const RuntimePaths& paths, support::Database& db);

}  // namespace stimmwaage::cache
