#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>
#include <string>

#include "cache/monitor/check_result.hpp"
#include "cache/monitor/first_read.hpp"
#include "cache/publish/publication_run.hpp"
#include "cache/store/settings.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::tray {

using Json = support::Json;

// What the tray program asks of the cache: the change check, the stores and the publication.
// The program binds it to the cache library; tests feed check results and publish results
// without a network.
class MonitorBackend {
 public:
  virtual ~MonitorBackend() = default;

  // Without a poll database the start first reads the polling site; its progress texts
  // ("Erste Abfrage der Umfrageseiten … 12 von 35") go to `progress`, on the calling thread.
  virtual void initialize_cache(const cache::ProgressText& progress) = 0;
  virtual cache::CheckResult check_for_page_changes() = 0;
  virtual void write_status(const std::string& message, bool alert) = 0;
  virtual cache::PublishRecord rebuild_and_publish_website(const std::string& trigger) = 0;
  // The failure record of a publication that failed with the error, put in the publish log
  // with the trigger. Never throws; a failure of the logging itself comes back in `log_error`.
  virtual cache::PublicationRun record_publication_failure(const std::string& error, const std::string& trigger) = 0;
  virtual std::string format_publish_label() = 0;
  // Asks a running check to stop at its next page; the program is ending.
  virtual void request_stop() {}
  // When a check last reached the site, as the manifest tells; none before the first check.
  virtual std::optional<std::chrono::system_clock::time_point> last_check_time() { return std::nullopt; }
};

// The settings that the tray program shows or passes on.
struct ShellSettings {
  std::string site_domain;                // the polling site's host without "www."
  std::string public_site_url;            // PUBLIC_SITE_URL
  std::filesystem::path publish_target;   // PUBLISH_TARGET
  std::filesystem::path site_dir;         // SITE_DIR, served by the preview server
  std::chrono::seconds check_interval{10800};  // from the end of one check to the next
  std::string site_url;                   // the polling site's base address in effect
  std::filesystem::path settings_file;    // where the settings dialog saves
  cache::SettingsFile file_values;        // what that file holds
  // What the user should know about where the settings came from: problems of the settings
  // file, and the environment variables that win over it.
  std::vector<std::string> notes;
};

}  // namespace stimmwaage::tray
