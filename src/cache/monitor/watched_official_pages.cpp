#include "cache/monitor/watched_official_pages.hpp"

#include <optional>

#include "cache/monitor/catalogue.hpp"
#include "cache/official/official_results_store.hpp"
#include "cache/store/json_store.hpp"

namespace stimmwaage::cache {

namespace {

// A root from before the store watches what its last site export published, until the first
// refresh writes the store.
OfficialResultRows published_official_results(const RuntimePaths& paths) {
  return official_result_rows_from_json(read_json(paths.site_data_dir / "official_results.json", support::Json::array()));
}

}  // namespace

OfficialPageRows watched_official_page_rows(const RuntimePaths& paths, const support::SiteAddress& site) {
  OfficialPageRows rows = official_page_rows(paths, site);
  std::optional<OfficialResultRows> results = read_official_results_store(paths);
  if (!results) results = published_official_results(paths);
  for (OfficialPageRow& row : official_detail_page_rows(paths, site, *results, /*existing_only=*/true)) {
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace stimmwaage::cache
