#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The raw table row that each dated observation was read from: observation id (decimal text) to
// the row's cell texts, in ascending id. The stored positions of an observation count tables and
// rows as its normaliser did, which is not how the raw cells count them, so the row is found
// again in the stored copy of the page with the scraper's own readers; the copy is used only
// when its raw view is exactly the page's raw cells in the database. Observations without a row
// of their own (overview columns, observations carried over from an earlier run, rows of a page
// whose stored copy changed or is gone) have no entry.
support::Json build_observation_raw_rows(const RuntimePaths& paths, support::Database& db);

}  // namespace stimmwaage::cache
