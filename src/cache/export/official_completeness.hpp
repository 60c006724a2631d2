#pragma once

#include "cache/official/official_result_row.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::cache {

// How complete the official result rows are against what the watched page catalogue on the
// site leads one to expect: one row per election type ("Gebiete"), then one per overview page and one
// per derived detail page ("Wahlseite"), with German status words. Rows without a year count
// only toward their page; no input makes it fail. Returns a JSON array.
support::Json build_official_completeness(const RuntimePaths& paths, const support::SiteAddress& site,
                                        const OfficialResultRows& rows);

}  // namespace stimmwaage::cache
