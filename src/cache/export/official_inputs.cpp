#include "cache/export/official_inputs.hpp"

#include "cache/monitor/catalogue.hpp"

namespace stimmwaage::cache {

OfficialPageRows export_official_pages(const RuntimePaths& paths, const OfficialResultRows& rows) {
  OfficialPageRows pages = official_page_rows(paths);
  for (OfficialPageRow& detail : official_detail_page_rows(paths, rows, true)) pages.push_back(std::move(detail));
  return pages;
}

}  // namespace stimmwaage::cache
