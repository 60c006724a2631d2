#include "cache/monitor/data_refresh.hpp"

namespace stimmwaage::cache {

RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const ReadProgress& progress) {
  scrape::ScrapeOptions options;
  options.progress = progress;
  // The count line is the scraper's own report; inside the monitor nobody reads it.
  options.report = nullptr;
  return refresh_extracted_data(paths, options);
}

RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const scrape::ScrapeOptions& options) {
  return scrape::run_scrape(paths.data_dir, options).kept;
}

}  // namespace stimmwaage::cache
