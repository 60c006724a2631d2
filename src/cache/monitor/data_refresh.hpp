#pragma once

#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"
#include "scrape/scrape_run.hpp"

namespace stimmwaage::cache {

// Re-runs the scrape run in this process with ROOT as the working directory (restored on
// every way out), then rebuilds the manifest so that pages the run added or dropped join or
// leave it. Failures reach the caller; a failed run leaves the previous database in place.
void refresh_extracted_data(const RuntimePaths& paths, const ReadProgress& progress = {});
void refresh_extracted_data(const RuntimePaths& paths, const scrape::ScrapeOptions& options);

}  // namespace stimmwaage::cache
