#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// Where the export meets the official results: the rows (which may fetch missing official
// pages), their completeness checks, and the official pages that the site lists.
support::Json export_official_results(const RuntimePaths& paths, support::Database& db);
support::Json export_official_completeness(const RuntimePaths& paths, const support::Json& rows);
// The overview pages followed by the detail pages of the rows whose cache file exists.
support::Json export_official_pages(const RuntimePaths& paths, const support::Json& rows);

}  // namespace stimmwaage::cache
