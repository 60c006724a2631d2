#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace stimmwaage::tray {

// A one-shot flag that the background loops test and sleep on; setting it wakes the sleepers,
// so that a stop takes effect at once instead of after the loop's next pause.
class StopFlag {
 public:
  void set();
  bool is_set() const;
  // Sleeps for the duration or until the flag is set; true when it is set.
  bool wait_for(std::chrono::milliseconds duration) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable woken_;
  bool set_ = false;
};

}  // namespace stimmwaage::tray
