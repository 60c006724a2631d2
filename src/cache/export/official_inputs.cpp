/*
 * Joins two page lists into one, the overview pages first; each detail page is moved out of a
 * temporary list that lives until the loop ends.
 */
#include "cache/export/official_inputs.hpp"

#include "cache/monitor/catalogue.hpp"

namespace stimmwaage::cache {

OfficialPageRows export_official_pages(const RuntimePaths& paths, const support::SiteAddress& site,
                                       const OfficialResultRows& rows) {
  OfficialPageRows pages = official_page_rows(paths, site);
  for (OfficialPageRow& detail : official_detail_page_rows(paths, site, rows, true)) {
    pages.push_back(std::move(detail));
  }
  return pages;
}

}  // namespace stimmwaage::cache
