#include "cache/monitor/check_steps.hpp"

#include "cache/monitor/data_refresh.hpp"

namespace stimmwaage::cache {

namespace {

// SEAM: the site data export is not in the tree yet; until it is, this step does nothing.
void export_site_data_step(const RuntimePaths&) {}

}  // namespace

CheckSteps default_check_steps() {
  CheckSteps steps;
  steps.refresh_extracted_data = [](const RuntimePaths& paths) { refresh_extracted_data(paths); };
  steps.export_site_data = export_site_data_step;
  return steps;
}

}  // namespace stimmwaage::cache
