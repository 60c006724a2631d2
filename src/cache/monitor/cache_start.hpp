#pragma once

#include "cache/monitor/check_steps.hpp"
#include "cache/monitor/first_read.hpp"
#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// Prepares every store at program start, with the program's settings: without a poll database, first reads the polling
// site into one (read_site_first, whose progress texts go to `progress`); then rebuilds the
// manifest from the poll database and the catalogue, writes the baseline change log entry and
// the snapshot when they are missing, writes the status "Bereit", exports the site data and
// rebuilds the manifest once more for the detail pages that the export cached.
void initialize_cache(const RuntimePaths& paths, const Settings& settings);
void initialize_cache(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps,
                      const ProgressText& progress = {});

}  // namespace stimmwaage::cache
