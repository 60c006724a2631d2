/*
 * Pauses the calling thread for real; zero or negative durations return at once.
 */
#include "support/clock.hpp"

#include <thread>

namespace stimmwaage::support {

void SystemClock::sleep_for(std::chrono::duration<double> seconds) {
  if (seconds.count() > 0) std::this_thread::sleep_for(seconds);
}

}  // namespace stimmwaage::support
