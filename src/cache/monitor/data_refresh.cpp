#include "cache/monitor/data_refresh.hpp"

#include "support/working_directory.hpp"

namespace stimmwaage::cache {

RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const ReadProgress& progress) {
  scrape::ScrapeOptions options;
  options.progress = progress;
  // The count line is the scraper's own report; inside the monitor nobody reads it.
  options.report = nullptr;
  return refresh_extracted_data(paths, options);
}

RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const scrape::ScrapeOptions& options) {
  const support::ScopedWorkingDirectory in_root(paths.root);
  return scrape::run_scrape(options).kept;
}

}  // namespace stimmwaage::cache
