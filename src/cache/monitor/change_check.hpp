#pragma once

#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// One change check: fetches every enabled page of the manifest once, records the digests in
// the manifest before anything else, and then either re-reads the data and logs what changed,
// or logs the fetch errors, or notes that nothing changed; every way ends with the site data
// export. Returns the check result record: "changed" (the data-change entries), "page_changes",
// "errors" and "checked_at". A page that cannot be fetched never stops the check; every other
// failure reaches the caller.
support::Json check_for_page_changes(const RuntimePaths& paths);
support::Json check_for_page_changes(const RuntimePaths& paths, const CheckSteps& steps);

}  // namespace stimmwaage::cache
