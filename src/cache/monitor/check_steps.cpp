/*
 * Binds the replaceable steps of a check to the real functions. The lambdas capture nothing and
 * take paths and settings at each call, so changed settings apply without building the steps
 * again.
 */
#include "cache/monitor/check_steps.hpp"

#include "cache/export/site_data_export.hpp"
#include "cache/monitor/data_refresh.hpp"
#include "cache/official/official_results_store.hpp"

namespace stimmwaage::cache {

CheckSteps default_check_steps() {
  CheckSteps steps;
  steps.refresh_extracted_data = [](const RuntimePaths& paths, const Settings& settings, const ReadProgress& progress) {
    return refresh_extracted_data(paths, settings.site, progress);
  };
  steps.refresh_official_results = [](const RuntimePaths& paths, const Settings& settings) {
    refresh_official_results(paths, settings.site);
  };
  steps.export_site_data = [](const RuntimePaths& paths, const Settings& settings) {
    export_site_data(paths, settings);
  };
  // stop_requested is still empty here. Calling an empty std::function throws, so it has to be
  // tested before use.
  return steps;
}

}  // namespace stimmwaage::cache
