#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The official result pages the manifest watches: the overview pages of the catalogue, then
// the detail pages of the results the last site export wrote whose cache file exists.
support::Json watched_official_page_rows(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
