#pragma once

#include <string>

#include "tray/monitor_backend.hpp"
#include "tray/monitor_state.hpp"
#include "tray/monitor_view.hpp"
#include "tray/ui_poster.hpp"

namespace stimmwaage::tray {

// One complete check: the change check, its decision, the publication and the status line;
// and the publication asked for by hand. Runs on the shell's worker thread and reaches the
// view only by posting.
class CheckCycle {
 public:
  CheckCycle(MonitorBackend& backend, ShellSettings settings, MonitorState& state, const UiPoster& poster,
             MonitorView& view, const ShellTimings& timings, WallClock now);

  void run_check();
  // Publishes the site now with the trigger "manual", shown in the publish window like a
  // check's publication; the status line says how it went.
  void publish_now();
  // Takes effect from the next check; called on the thread that runs the checks.
  void use_settings(ShellSettings settings) { settings_ = std::move(settings); }

 private:
  // The status line's suffix for the publication's outcome.
  std::string publish(const cache::ChangeEntries& entries, const char* trigger);
  void post_status(std::string message);

  MonitorBackend& backend_;
  ShellSettings settings_;
  MonitorState& state_;
  const UiPoster& poster_;
  MonitorView& view_;
  ShellTimings timings_;
  WallClock now_;
};

// The text of an error as the status line shows it.
std::string error_text(const std::exception_ptr& error);

}  // namespace stimmwaage::tray
