#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::cache {

// The official pages that the site lists: the overview pages followed by the detail pages of
// the rows whose cache file exists.
support::Json export_official_pages(const RuntimePaths& paths, const support::SiteAddress& site,
                                    const support::Json& rows);

}  // namespace stimmwaage::cache
