#pragma once

#include "cache/store/runtime_paths.hpp"
#include "tray/monitor_backend.hpp"

namespace stimmwaage::tray {

// The monitor's cache library on a set of runtime folders.
class CacheBackend final : public MonitorBackend {
 public:
  explicit CacheBackend(const cache::RuntimePaths& paths) : paths_(paths) {}

  void initialize_cache() override;
  Json check_for_page_changes() override;
  void write_status(const std::string& message, bool alert) override;
  Json rebuild_and_publish_website(const std::string& trigger) override;
  std::filesystem::path sync_release_website() override;
  void append_publish_log_entry(const Json& record, const std::string& trigger) override;
  std::string format_publish_label() override;

 private:
  cache::RuntimePaths paths_;
};

// The settings of the process: the polling site's domain, the public address, the publish
// target and the site folder.
ShellSettings shell_settings(const cache::RuntimePaths& paths);

}  // namespace stimmwaage::tray
