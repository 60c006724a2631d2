#pragma once

#include <atomic>
#include <optional>

#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"
#include "tray/monitor_backend.hpp"
#include "tray/program_settings.hpp"

namespace stimmwaage::tray {

// The monitor's cache library on a set of runtime folders, each step with the program's
// settings as they are in force when it starts. The program uses the real data refresh and
// export and the settings' publish target; tests put in a refresh without pauses and a target
// of their own. A publication always rebuilds the site data itself.
class CacheBackend final : public MonitorBackend {
 public:
  CacheBackend(const cache::RuntimePaths& paths, const ProgramSettings& settings,
               cache::CheckSteps steps = cache::default_check_steps(),
               std::optional<std::filesystem::path> publish_target = std::nullopt);

  void initialize_cache(const cache::ProgressText& progress) override;
  cache::CheckResult check_for_page_changes() override;
  void write_status(const std::string& message, bool alert) override;
  cache::PublishRecord rebuild_and_publish_website(const std::string& trigger) override;
  cache::PublicationRun record_publication_failure(const std::string& error, const std::string& trigger) override;
  std::string format_publish_label() override;
  void request_stop() override { stop_ = true; }
  std::optional<std::chrono::system_clock::time_point> last_check_time() override;

 private:
  cache::RuntimePaths paths_;
  const ProgramSettings& settings_;
  cache::CheckSteps steps_;
  std::optional<std::filesystem::path> publish_target_;
  std::atomic<bool> stop_{false};
};

// The program's settings as the shell uses them: the polling site's domain, the public
// address, the publish target, the interval, the site folder, and where they came from.
ShellSettings shell_settings(const cache::RuntimePaths& paths, const cache::LoadedSettings& loaded);

}  // namespace stimmwaage::tray
