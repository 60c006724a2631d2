/*
 * Sets a mutex-guarded flag and wakes the threads that sleep on it.
 */
#include "tray/stop_flag.hpp"

namespace stimmwaage::tray {

void StopFlag::set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  woken_.notify_all();
}

bool StopFlag::is_set() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool StopFlag::wait_for(std::chrono::milliseconds duration) const {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so a flag already set returns true at once, and a
  // spurious wake-up does not end the wait.
  return woken_.wait_for(lock, duration, [this] { return set_; });
}

}  // namespace stimmwaage::tray
