/*
 * Connects the tray shell to the cache library. Each operation hands the library the runtime paths
 * and the settings as they stand at that call, so a reloaded setting counts from the next
 * operation on. A stop request travels the other way: it sets a flag that a running step can poll
 * through the callback stored in the steps. Apart from the class, loaded settings are flattened
 * into the struct that the shell works with.
 */
#include "tray/cache_backend.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "cache/monitor/cache_start.hpp"
#include "cache/monitor/change_check.hpp"
#include "cache/monitor/monitor_status.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/publish/publish_label.hpp"
#include "cache/publish/publication_run.hpp"
#include "cache/publish/publish_website.hpp"
#include "cache/store/settings.hpp"
#include "tray/local_time.hpp"
#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

CacheBackend::CacheBackend(const cache::RuntimePaths& paths, const ProgramSettings& settings, cache::CheckSteps steps,
                           std::optional<std::filesystem::path> publish_target)
    : paths_(paths), settings_(settings), steps_(std::move(steps)), publish_target_(std::move(publish_target)) {
  // Replaces any stop test that the given steps brought along. The callback keeps this object's
  // address, so the backend must outlive every step that may still poll it. The flag is only ever
  // set, so a stop request holds for the rest of the backend's life.
  steps_.stop_requested = [this] { return stop_.load(); };
}

void CacheBackend::initialize_cache(const cache::ProgressText& progress) {
  cache::initialize_cache(paths_, settings_.values(), steps_, progress);
}

cache::CheckResult CacheBackend::check_for_page_changes() {
  return cache::check_for_page_changes(paths_, settings_.values(), steps_);
}

void CacheBackend::write_status(const std::string& message, bool alert) {
  cache::write_status(paths_, settings_.values(), message, alert);
}

cache::PublishRecord CacheBackend::rebuild_and_publish_website(const std::string& trigger) {
  // The local copy makes the settings and the mirror come from one reading, even if a reload
  // happens while the site is being built.
  const cache::Settings settings = settings_.values();
  return cache::rebuild_and_publish_website(paths_, settings, settings.mirror, trigger, publish_target_);
}

cache::PublicationRun CacheBackend::record_publication_failure(const std::string& error, const std::string& trigger) {
  const cache::Settings settings = settings_.values();
  // A target given to the constructor wins over the one in the settings, as it does when
  // publishing.
  return cache::record_publication_failure(paths_, settings, publish_target_.value_or(settings.publish_target), error,
                                           trigger);
}

std::string CacheBackend::format_publish_label() { return cache::format_publish_label_for_display(paths_); }

std::optional<std::chrono::system_clock::time_point> CacheBackend::last_check_time() {
  const std::optional<cache::PageManifest> manifest = cache::read_manifest(paths_);
  if (!manifest) return std::nullopt;
  std::string latest;
  // Compares the stamps as text, which gives the latest time only while they share one fixed-width
  // format. A page that was never checked counts as an empty text and loses to any stamp.
  for (const cache::ManifestPage& page : manifest->pages) latest = std::max(latest, page.last_checked_at.value_or(""));
  return parse_utc_stamp(latest);
}

ShellSettings shell_settings(const cache::RuntimePaths& paths, const cache::LoadedSettings& loaded) {
  ShellSettings shell;
  shell.site_domain = loaded.values.site.domain;
  shell.site_url = loaded.values.site.base_with_slash;
  shell.public_site_url = loaded.values.public_site_url;
  shell.publish_target = loaded.values.publish_target;
  // Made absolute here so that a later change of the working directory cannot move the folder.
  shell.site_dir = std::filesystem::absolute(paths.site_dir);
  shell.check_interval = std::chrono::minutes(loaded.values.check_interval_minutes);
  shell.settings_file = loaded.file;
  shell.file_values = loaded.file_values;
  shell.notes = loaded.problems;
  for (const std::string& variable : loaded.from_environment) {
    shell.notes.push_back(fmt::format(fmt::runtime(texts::SETTING_FROM_ENVIRONMENT), variable));
  }
  return shell;
}

}  // namespace stimmwaage::tray
