#pragma once

#include "cache/monitor/catalogue.hpp"
#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// The official result pages the manifest watches: the overview pages of the catalogue, then
// the detail pages of the stored official results whose cache file exists (without a store,
// those of the official results that the last site export published). Makes no request.
OfficialPageRows watched_official_page_rows(const RuntimePaths& paths, const support::SiteAddress& site);

}  // namespace stimmwaage::cache
