#include "cache/export/official_inputs.hpp"

#include "cache/monitor/catalogue.hpp"

namespace stimmwaage::cache {

using support::Json;

Json export_official_pages(const RuntimePaths& paths, const support::SiteAddress& site, const Json& rows) {
  Json pages = official_page_rows(paths, site);
  for (const Json& detail : official_detail_page_rows(paths, site, rows, true)) pages.push_back(detail);
  return pages;
}

}  // namespace stimmwaage::cache
