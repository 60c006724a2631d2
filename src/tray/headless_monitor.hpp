#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include <QObject>

#include "tray/check_cycle.hpp"
#include "tray/monitor_backend.hpp"
#include "tray/monitor_state.hpp"
#include "tray/monitor_view.hpp"
#include "tray/shell_services.hpp"
#include "tray/ui_poster.hpp"

namespace stimmwaage::tray {

struct HeadlessParts {
  MonitorBackend& backend;
  ShellSettings settings;
  ShellServices services;  // the port and the server; nothing of the desktop
  ShellTimings timings{};
  WallClock now = [] { return std::chrono::system_clock::now(); };
};

// The monitor for a machine without a desktop: the same start, scheduled checks and
// publications as the tray program, with each status line written to the output with its
// local time, until stop (or SIGINT or SIGTERM in run).
class HeadlessMonitor final : public MonitorView {
 public:
  HeadlessMonitor(HeadlessParts parts, std::ostream& out);
  ~HeadlessMonitor() override;
  HeadlessMonitor(const HeadlessMonitor&) = delete;
  HeadlessMonitor& operator=(const HeadlessMonitor&) = delete;

  // Initialises the cache, starts the server and the scheduler, and reports "Bereit".
  void launch();
  // launch, then the event loop until a stop signal or stop; returns the exit status.
  int run();
  // Ends the scheduler and the server and leaves the event loop; UI thread.
  void stop();

  const std::string& url() const { return url_; }
  MonitorState& state() { return state_; }

  void set_status(const std::string& message, bool alert) override;
  void show_publish_status_window(const Json& entries, const std::string& status_text, PublishStage stage,
                                  const std::optional<Json>& record) override;
  void update_last_publish_label() override;
  void notify_data_changes(std::size_t count) override;

 private:
  void print_line(const std::string& text);

  MonitorBackend& backend_;
  ShellSettings settings_;
  ShellServices services_;
  ShellTimings timings_;
  WallClock now_;
  std::ostream& out_;
  QObject ui_context_;
  UiPoster poster_;
  MonitorState state_;
  int port_ = 0;
  std::string url_;
  ServerShutdown server_;
  std::unique_ptr<CheckCycle> cycle_;
  std::thread scheduler_thread_;
};

}  // namespace stimmwaage::tray
