/*
 * Checks the countdown in its two steps: the time left is cut to whole seconds and kept from
 * falling below zero, then written out as hours, minutes and seconds.
 */
#include "tray/countdown.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::tray {
namespace {

using namespace std::chrono_literals;

TEST(Countdown, ShowsWholeHoursMinutesAndSecondsZeroPadded) {
  // Hours are padded to two digits but not rolled over into days: 360000 seconds show as
  // 100:00:00.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {10800, "Nächste automatische Prüfung in 03:00:00"},
      {10799, "Nächste automatische Prüfung in 02:59:59"},
      {61, "Nächste automatische Prüfung in 00:01:01"},
      {0, "Nächste automatische Prüfung in 00:00:00"},
      {360000, "Nächste automatische Prüfung in 100:00:00"},
  };
  for (const auto& [remaining, text] : cases) EXPECT_EQ(countdown_text(remaining), text);
}

TEST(Countdown, CutsTheFractionAndStaysAtZeroOnceTheDueTimeHasPassed) {
  const WallTime now = WallTime{} + 1000h;
  EXPECT_EQ(remaining_seconds(now, now + 10800s), 10800);
  // 10799.999 seconds give 10799, not 10800, so the display reads 02:59:59 as soon as any time has
  // passed.
  EXPECT_EQ(remaining_seconds(now, now + 10799999ms), 10799);
  EXPECT_EQ(remaining_seconds(now, now + 999ms), 0);
  EXPECT_EQ(remaining_seconds(now, now), 0);
  EXPECT_EQ(remaining_seconds(now, now - 5s), 0);
}

}  // namespace
}  // namespace stimmwaage::tray
