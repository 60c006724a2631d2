#include "cache/export/official_inputs.hpp"

#include "cache/export/official_completeness.hpp"
#include "cache/monitor/catalogue.hpp"
#include "cache/official/official_results_build.hpp"

namespace stimmwaage::cache {

using support::Json;

Json export_official_results(const RuntimePaths& paths, support::Database& db) {
  return build_official_results(paths, db);
}

Json export_official_completeness(const RuntimePaths& paths, const Json& rows) {
  return build_official_completeness(paths, rows);
}

Json export_official_pages(const RuntimePaths& paths, const Json& rows) {
  Json pages = official_page_rows(paths);
  for (const Json& detail : official_detail_page_rows(paths, rows, true)) pages.push_back(detail);
  return pages;
}

}  // namespace stimmwaage::cache
