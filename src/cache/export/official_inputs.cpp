#include "cache/export/official_inputs.hpp"

#include "cache/monitor/catalogue.hpp"

namespace stimmwaage::cache {

using support::Json;

Json export_official_pages(const RuntimePaths& paths, const OfficialResultRows& rows) {
  Json pages = official_page_rows(paths);
  for (const Json& detail : official_detail_page_rows(paths, rows, true)) pages.push_back(detail);
  return pages;
}

}  // namespace stimmwaage::cache
