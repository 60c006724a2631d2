#include "tray/cache_backend.hpp"

#include "cache/monitor/cache_start.hpp"
#include "cache/monitor/change_check.hpp"
#include "cache/monitor/monitor_status.hpp"
#include "cache/publish/publish_label.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/publish/publish_website.hpp"
#include "cache/publish/release_sync.hpp"
#include "cache/store/settings.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::tray {

void CacheBackend::initialize_cache() { cache::initialize_cache(paths_, steps_); }

Json CacheBackend::check_for_page_changes() { return cache::check_for_page_changes(paths_, steps_); }

void CacheBackend::write_status(const std::string& message, bool alert) { cache::write_status(paths_, message, alert); }

Json CacheBackend::rebuild_and_publish_website(const std::string& trigger) {
  return cache::rebuild_and_publish_website(paths_, std::nullopt, trigger, publish_target_);
}

std::filesystem::path CacheBackend::sync_release_website() { return cache::sync_release_website(paths_); }

void CacheBackend::append_publish_log_entry(const Json& record, const std::string& trigger) {
  cache::append_publish_log_entry(paths_, record, trigger);
}

std::string CacheBackend::format_publish_label() { return cache::format_publish_label_for_display(paths_); }

ShellSettings shell_settings(const cache::RuntimePaths& paths) {
  const auto& settings = cache::settings();
  ShellSettings shell;
  shell.site_domain = support::site_address().domain;
  shell.public_site_url = settings.PUBLIC_SITE_URL;
  shell.publish_target = settings.PUBLISH_TARGET;
  shell.site_dir = std::filesystem::absolute(paths.SITE_DIR);
  return shell;
}

}  // namespace stimmwaage::tray
