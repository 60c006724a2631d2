#include "cache/monitor/cache_start.hpp"

#include <filesystem>

#include "cache/monitor/change_log.hpp"
#include "cache/monitor/check_commit.hpp"
#include "cache/monitor/dataset_snapshot.hpp"
#include "cache/monitor/monitor_status.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_files.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

void initialize_cache(const RuntimePaths& paths, const Settings& settings) {
  initialize_cache(paths, settings, default_check_steps());
}

void initialize_cache(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps,
                      const ProgressText& progress) {
  finish_pending_check(paths);
  if (!std::filesystem::exists(paths.database_path)) read_site_first(paths, settings, steps, progress);
  const PageManifest manifest = create_manifest(paths, settings);
  if (!std::filesystem::exists(paths.change_log_path)) {
    append_change_log(paths, {baseline_entry(support::utc_now(), manifest.pages.size())});
  }
  if (!std::filesystem::exists(paths.snapshot_path)) write_json(paths.snapshot_path, build_dataset_snapshot(paths));
  write_status(paths, settings, STATUS_READY);
  if (steps.refresh_official_results) steps.refresh_official_results(paths, settings);
  steps.export_site_data(paths, settings);
  // The refresh has just cached the official detail pages it could fetch; watched from the
  // first check on, they are compared there with their stored copies like every other page,
  // instead of joining at that check's re-read and turning up as changed one check later.
  create_manifest(paths, settings);
}

}  // namespace stimmwaage::cache
