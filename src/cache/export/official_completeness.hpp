#pragma once

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::cache {

// How complete the official result rows are against what the watched page catalogue on the
// site leads one to expect: one row per election type ("Gebiete"), then one per overview page and one
// per derived detail page ("Wahlseite"), with German status words. Absent members of the
// input rows count as empty texts or 0; no input makes it fail. Returns a JSON array.
support::Json build_official_completeness(const RuntimePaths& paths, const support::SiteAddress& site,
                                        const support::Json& rows);

}  // namespace stimmwaage::cache
