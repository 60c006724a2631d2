#pragma once

#include <filesystem>
#include <optional>

#include "cache/official/official_result_row.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/site_address.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The official results as the last refresh built them, in "cache/official_results.json"
// (beside the folder of cached pages, "cache/official_results/"). A JSON object:
//   "format":         1, the version of this layout;
//   "built_at":       when the refresh built it (UTC, YYYY-MM-DDTHH:MM:SSZ);
//   "election_dates": the election dates of the poll database that dated the rows, one
//                     object per (election_type, jurisdiction, year) with its "date", in
//                     the order of those three;
//   "rows":           the merged, sorted official result rows, exactly as the site's
//                     "official_results.json" publishes them.
// Written whole by refresh_official_results and replaced atomically; read by the site data
// export and by the page manifest, which watches the detail pages that the rows lead to.
std::filesystem::path official_results_store_path(const RuntimePaths& paths);

// Builds the official results afresh, each page read from its cache file or, when there is
// none, fetched once from the polling site at the given address and cached, and replaces the store with them.
// Returns the rows. Without a poll database nothing is built or written (no rows).
// Errors of the build (a page that breaks the parser, a broken database) reach the caller
// and leave the previous store in place.
OfficialResultRows refresh_official_results(const RuntimePaths& paths, const support::SiteAddress& site);

// The rows of the store, whatever dated them; no value when there is none of this layout.
std::optional<OfficialResultRows> read_official_results_store(const RuntimePaths& paths);

// The official result rows for the export, which must not touch the network: the store's,
// when it was dated by the same election dates as the database holds now; otherwise (a root
// from before the store, a database rewritten since the last refresh) the rows built from the
// cached pages alone. Never opens a connection and writes nothing.
OfficialResultRows stored_official_results(const RuntimePaths& paths, const support::SiteAddress& site,
                                           support::Database& connection);

}  // namespace stimmwaage::cache
