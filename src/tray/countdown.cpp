/*
 * Turns the time left until a check into whole seconds, and those into the countdown line.
 */
#include "tray/countdown.hpp"

#include <chrono>

#include <fmt/format.h>

#include "tray/tray_texts.hpp"

namespace stimmwaage::tray {

std::int64_t remaining_seconds(WallTime now, WallTime due) {
  if (due <= now) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(due - now).count();
}

std::string countdown_text(std::int64_t remaining) {
  // 3725 seconds give 1 hour, 2 minutes and 5 seconds.
  const auto hours = remaining / 3600;
  const auto minutes = (remaining % 3600) / 60;
  const auto seconds = remaining % 60;
  return fmt::format(fmt::runtime(texts::COUNTDOWN), hours, minutes, seconds);
}

}  // namespace stimmwaage::tray
