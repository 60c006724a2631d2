#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "support/clock.hpp"

namespace stimmwaage::testing {

// Notes every pause it is asked for, in seconds, and returns at once.
class RecordingClock final : public support::Clock {
 public:
  void sleep_for(std::chrono::duration<double> seconds) override {
    const std::lock_guard lock(mutex_);
    pauses_.push_back(seconds.count());
  }
  std::vector<double> pauses() const {
    const std::lock_guard lock(mutex_);
    return pauses_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<double> pauses_;
};

}  // namespace stimmwaage::testing
