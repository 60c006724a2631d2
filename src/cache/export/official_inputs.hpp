#pragma once

#include "cache/monitor/catalogue.hpp"
#include "cache/official/official_result_row.hpp"
#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// The official pages that the site lists: the overview pages followed by the detail pages of
// the rows whose cache file exists.
OfficialPageRows export_official_pages(const RuntimePaths& paths, const support::SiteAddress& site,
                                       const OfficialResultRows& rows);

}  // namespace stimmwaage::cache
