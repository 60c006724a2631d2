#include "cache/monitor/data_refresh.hpp"

namespace stimmwaage::cache {

RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const support::SiteAddress& site,
                                      const ReadProgress& progress) {
  scrape::ScrapeOptions options;
  options.progress = progress;
  // The count line is the scraper's own report; inside the monitor nobody reads it.
  options.report = nullptr;
  return refresh_extracted_data(paths, site, options);
}

RefreshedPages refresh_extracted_data(const RuntimePaths& paths, const support::SiteAddress& site,
                                      const scrape::ScrapeOptions& options) {
  return scrape::run_scrape(paths.data_dir, site, options).kept;
}

}  // namespace stimmwaage::cache
