#pragma once

#include <memory>
#include <optional>
#include <ostream>

#include <QObject>
#include <QTimer>

#include "tray/check_cycle.hpp"
#include "tray/monitor_backend.hpp"
#include "tray/monitor_state.hpp"
#include "tray/monitor_view.hpp"
#include "tray/monitor_worker.hpp"
#include "tray/shell_services.hpp"
#include "tray/ui_poster.hpp"

namespace stimmwaage::tray {

struct HeadlessParts {
  MonitorBackend& backend;
  ShellSettings settings;
  ShellServices services;  // the port, the server and the settings; nothing of the desktop
  ShellTimings timings{};
  WallClock now = [] { return std::chrono::system_clock::now(); };
};

// The monitor for a machine without a desktop: the same start, scheduled checks and
// publications as the tray program, each status line written to the output with its local
// time and the time of the next check. In run, SIGUSR1 asks for a check now, SIGHUP reads
// the settings again, SIGINT and SIGTERM end it with one closing line.
class HeadlessMonitor final : public MonitorView {
 public:
  HeadlessMonitor(HeadlessParts parts, std::ostream& out, std::ostream& err);
  ~HeadlessMonitor() override;
  HeadlessMonitor(const HeadlessMonitor&) = delete;
  HeadlessMonitor& operator=(const HeadlessMonitor&) = delete;

  // Starts the cache on the worker; the server and the schedule follow once it is ready.
  void launch();
  // launch, then the event loop until a stop signal or stop; returns the exit status: 0, or
  // 1 when the start failed.
  int run();
  // Ends the schedule, the server and the worker and leaves the event loop; UI thread.
  void stop(int status = 0);
  void check_now();
  void reload_settings();
  void on_signal(int signal);

  const std::string& url() const { return url_; }
  MonitorState& state() { return state_; }

  void set_status(const std::string& message, bool alert) override;
  void show_publish_status_window(const cache::ChangeEntries& entries, const std::string& status_text, PublishStage stage,
                                  const std::optional<cache::PublishRecord>& record) override;
  void update_last_publish_label() override;
  void notify_data_changes(std::size_t count) override;

 private:
  void print_line(const std::string& text);
  std::string next_check_text();

  MonitorBackend& backend_;
  ShellSettings settings_;
  ShellServices services_;
  ShellTimings timings_;
  WallClock now_;
  std::ostream& out_;
  std::ostream& err_;
  QObject ui_context_;
  UiPoster poster_;
  MonitorState state_;
  int port_ = 0;
  std::string url_;
  ServerShutdown server_;
  std::unique_ptr<CheckCycle> cycle_;
  QTimer schedule_timer_;
  bool ended_ = false;
  MonitorWorker worker_;
};

}  // namespace stimmwaage::tray
