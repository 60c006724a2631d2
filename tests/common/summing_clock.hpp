#pragma once

#include <chrono>

#include "support/clock.hpp"

namespace stimmwaage::testing {

// Adds up the pauses it is asked for instead of sleeping, so that a benchmark measures the
// work of a run without its waits.
class SummingClock final : public support::Clock {
 public:
  void sleep_for(std::chrono::duration<double> seconds) override { total += seconds.count(); }
  double total = 0.0;
};

}  // namespace stimmwaage::testing
