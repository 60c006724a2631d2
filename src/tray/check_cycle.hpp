#pragma once

#include <string>

#include "tray/monitor_backend.hpp"
#include "tray/monitor_state.hpp"
#include "tray/monitor_view.hpp"
#include "tray/ui_poster.hpp"

namespace stimmwaage::tray {

// One complete check: the change check, its decision, the publication and the status line,
// and the scheduler that runs it when due. Runs on a check thread or the scheduler thread and
// reaches the view only by posting.
class CheckCycle {
 public:
  CheckCycle(MonitorBackend& backend, const ShellSettings& settings, MonitorState& state,
             const UiPoster& poster, MonitorView& view, const ShellTimings& timings, WallClock now);

  void run_check();
  // Until the stop flag is set: runs a check when it is due, then sleeps.
  void schedule_loop();

 private:
  // The status line's suffix for the publication's outcome.
  std::string publish(const Json& entries);
  Json failure_record(const std::string& error);
  void post_status(std::string message);

  MonitorBackend& backend_;
  const ShellSettings& settings_;
  MonitorState& state_;
  const UiPoster& poster_;
  MonitorView& view_;
  ShellTimings timings_;
  WallClock now_;
};

// The text of an error as the status line shows it.
std::string error_text(const std::exception_ptr& error);

}  // namespace stimmwaage::tray
