#pragma once

#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"
#include "scrape/scrape_run.hpp"

namespace stimmwaage::cache {

// Re-runs the scrape run of the site in this process on ROOT's data folder; the working directory is
// neither read nor changed. Returns the pages that could not be fetched and kept their previous data.
// The manifest is the caller's: it takes the new state only together with the data.
// Failures reach the caller; a failed run leaves the previous database in place.
RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const support::SiteAddress& site,
                                      const ReadProgress& progress = {});
RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const support::SiteAddress& site,
                                      const scrape::ScrapeOptions& options);

}  // namespace stimmwaage::cache
