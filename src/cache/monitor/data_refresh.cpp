#include "cache/monitor/data_refresh.hpp"

#include "cache/monitor/page_manifest.hpp"
#include "support/working_directory.hpp"

namespace stimmwaage::cache {

void refresh_extracted_data(const RuntimePaths& paths, const ReadProgress& progress) {
  scrape::ScrapeOptions options;
  options.progress = progress;
  // The count line is the scraper's own report; inside the monitor nobody reads it.
  options.report = nullptr;
  refresh_extracted_data(paths, options);
}

void refresh_extracted_data(const RuntimePaths& paths, const scrape::ScrapeOptions& options) {
  {
    const support::ScopedWorkingDirectory in_root(paths.ROOT);
    scrape::run_scrape(options);
  }
  // Outside the changed working directory, so that relative paths in `paths` still hold.
  create_manifest(paths);
}

}  // namespace stimmwaage::cache
