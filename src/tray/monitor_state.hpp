#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "tray/stop_flag.hpp"

namespace stimmwaage::tray {

using WallTime = std::chrono::system_clock::time_point;
// The local wall-clock time; tests move it by hand.
using WallClock = std::function<WallTime()>;

// The fixed intervals of the program; tests shorten them.
struct ShellTimings {
  std::chrono::milliseconds schedule_wake{5000};
  std::chrono::milliseconds blink_period{700};
  std::chrono::milliseconds countdown_tick{1000};
  std::chrono::milliseconds show_delay{120};
  std::chrono::milliseconds hide_after_minimise{20};
  std::chrono::milliseconds topmost_phase{800};
  std::chrono::milliseconds test_prompt_second_stage{1500};
};

// The state that the worker thread shares with the UI thread. The lock is held across one
// whole check or publication; the single values are read and written atomically, and no
// order between them is relied on.
struct MonitorState {
  StopFlag stop_event;
  std::mutex check_lock;
  std::atomic<bool> alert{false};
  std::atomic<bool> blink_visible{false};
  std::atomic<WallTime> next_check_at{WallTime{}};
  // A check or publication has been handed to the worker and has not ended yet; set on the
  // UI thread when it is asked for, cleared on the worker when it ends.
  std::atomic<bool> check_running{false};
};

}  // namespace stimmwaage::tray
