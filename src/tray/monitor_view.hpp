#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "cache/monitor/change_entry.hpp"
#include "cache/publish/publish_record.hpp"

namespace stimmwaage::tray {

// What the publication is doing, as the publish window shows it.
enum class PublishStage { building, done, error };

// Where the check cycle reports to the user: the tray program's windows, or standard output
// without a desktop. Every call comes on the UI thread.
class MonitorView {
 public:
  virtual ~MonitorView() = default;

  virtual void set_status(const std::string& message, bool alert) = 0;
  virtual void show_publish_status_window(const cache::ChangeEntries& entries, const std::string& status_text,
                                          PublishStage stage, const std::optional<cache::PublishRecord>& record) = 0;
  virtual void update_last_publish_label() = 0;
  // A check found data changes; the desktop shows a notification.
  virtual void notify_data_changes(std::size_t count) = 0;
  // A check has reached the site at this time.
  virtual void set_last_check(std::chrono::system_clock::time_point) {}
};

}  // namespace stimmwaage::tray
