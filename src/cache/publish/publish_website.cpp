/*
 * Runs a publication from choosing the folders to the finished record. publish_website settles
 * source and target, has the target checked, copies the tree, verifies the copy, writes the log
 * entry and verifies again. rebuild_and_publish_website puts a data rebuild and the release sync
 * in front of that. The record is passed along these steps, and its status can only get worse on
 * the way. Exceptions are not caught here, so a step that throws ends the publication without a
 * returned record.
 */
#include "cache/publish/publish_website.hpp"

#include <string>

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"
#include "cache/export/site_data_export.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/publish/publish_texts.hpp"
#include "cache/publish/release_sync.hpp"
#include "cache/publish/target_safety.hpp"
#include "cache/publish/tree_copy.hpp"
#include "cache/publish/verification.hpp"
#include "cache/store/runtime_files.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

// Replaces the checks every time but touches status and message only when a check failed. A later
// run without failures therefore leaves an earlier "verify_failed" standing beside the newer
// checks.
void set_verdict(PublishRecord& record, FileChecks checks) {
  const int failed = failed_check_count(checks);
  if (failed > 0) {
    record.status = "verify_failed";
    record.message = failed == 1 ? std::string(VERIFY_FAILED_ONE)
                                 : fmt::format(VERIFY_FAILED_MANY, display::integer_text(failed));
  }
  record.checks = std::move(checks);
}

PublishRecord publish_result_record(const TreeCopy& copy, FileChecks checks, const std::string& public_url) {
  PublishRecord record;
  // Provisional: set_verdict at the end overwrites status and message if the first verification
  // found deviations.
  record.status = "ok";
  record.message = fmt::format(PUBLISHED_MESSAGE, display::counted(copy.files, FILE_ONE, FILE_MANY), copy.target.string());
  record.published_at = support::utc_now();
  record.public_url = public_url;
  record.source = copy.source.string();
  record.target = copy.target.string();
  record.files = copy.files;
  record.bytes = copy.bytes;
  record.removed = copy.removed;
  record.mirror = copy.mirror;
  set_verdict(record, std::move(checks));
  return record;
}

}  // namespace

void rebuild_site_data(const RuntimePaths& paths, const Settings& settings) { export_site_data(paths, settings); }

PublishRecord publish_website(const RuntimePaths& paths, const Settings& settings,
                              const std::optional<fs::path>& source, const std::optional<fs::path>& target,
                              bool mirror, std::string_view trigger) {
  const fs::path from = source ? *source : sync_release_website(paths);
  const fs::path to = target ? *target : settings.publish_target;
  // Has to come before the copy, because copy_tree_contents itself refuses only overlapping
  // folders, not a home folder or a file system root.
  refuse_unsafe_publish_target(paths, from, to);
  const TreeCopy copy = copy_tree_contents(from, to, mirror);
  PublishRecord record = publish_result_record(copy, verify_publish_files(from, to), settings.public_site_url);
  // The entry is made from the first verdict; what the second verification finds reaches only the
  // returned record.
  append_publish_log_entry(paths, record, trigger);
  // Now including the log copies just written; a deviation found first stays reported.
  set_verdict(record, verify_publish_files(from, to));
  return record;
}

PublishRecord rebuild_and_publish_website(const RuntimePaths& paths, const Settings& settings,
                                          std::optional<bool> mirror, std::string_view trigger,
                                          const std::optional<fs::path>& target, const SiteRebuild& rebuild) {
  // Runs before the sync so that the fresh data files are what gets copied into the release
  // folder.
  rebuild(paths, settings);
  const fs::path source = sync_release_website(paths);
  const bool exact = mirror.value_or(mirrors_by_default(paths, settings));
  // Passing the source explicitly keeps publish_website from synchronising a second time.
  return publish_website(paths, settings, source, target, exact, trigger);
}

}  // namespace stimmwaage::cache
