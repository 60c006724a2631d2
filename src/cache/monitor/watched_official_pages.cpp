#include "cache/monitor/watched_official_pages.hpp"

#include "cache/monitor/catalogue.hpp"
#include "cache/store/json_store.hpp"

namespace stimmwaage::cache {

support::Json watched_official_page_rows(const RuntimePaths& paths) {
  support::Json rows = official_page_rows(paths);
  support::Json results = read_json(paths.site_data_dir / "official_results.json", support::Json::array());
  if (!results.is_array()) results = support::Json::array();
  for (support::Json& row : official_detail_page_rows(paths, results, /*existing_only=*/true)) {
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace stimmwaage::cache
