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
  std::chrono::seconds poll_interval{10800};
  std::chrono::milliseconds schedule_wake{5000};
  std::chrono::milliseconds blink_period{700};
  std::chrono::milliseconds countdown_tick{1000};
  std::chrono::milliseconds show_delay{120};
  std::chrono::milliseconds hide_after_minimise{20};
  std::chrono::milliseconds topmost_phase{800};
  std::chrono::milliseconds test_prompt_second_stage{1500};
};

// The state that the check, scheduler and blink threads share with the UI thread. The lock
// is held across one whole check and publication; the single values are read and written
// atomically, and no order between them is relied on.
struct MonitorState {
  StopFlag stop_event;
  std::mutex check_lock;
  std::atomic<bool> alert{false};
  std::atomic<bool> blink_visible{false};
  std::atomic<WallTime> next_check_at{WallTime{}};
};

}  // namespace stimmwaage::tray
