#pragma once

#include "cache/monitor/check_result.hpp"
#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// One change check: fetches every enabled page of the manifest once and then either re-reads
// the data and logs what changed, or logs the fetch errors, or notes that nothing changed;
// the new digests go into the manifest together with the change log and the snapshot, in one
// commit after the data are in. Every way ends with the site data export. Returns what the
// check found; the status file tells the same by its outcome. A page that cannot be fetched
// never stops the check; every other failure reaches the caller. The settings give the site
// and the check interval that the stores name.
CheckResult check_for_page_changes(const RuntimePaths& paths, const Settings& settings);
CheckResult check_for_page_changes(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps);

}  // namespace stimmwaage::cache
