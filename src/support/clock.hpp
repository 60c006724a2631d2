#pragma once

#include <chrono>

namespace stimmwaage::support {

// The pauses between requests go through this, so that tests and benchmarks can skip them.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void sleep_for(std::chrono::duration<double> seconds) = 0;
};

class SystemClock final : public Clock {
 public:
  void sleep_for(std::chrono::duration<double> seconds) override;
};

}  // namespace stimmwaage::support
