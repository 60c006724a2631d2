#include "support/time_stamps.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

using namespace std::chrono;

system_clock::time_point at(year_month_day day, hours h, minutes m, seconds s, milliseconds ms = {}) {
  return sys_days(day) + h + m + s + ms;
}

// Sets TZ for one test and puts the previous value back afterwards.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(FormatUtc, CutsTheFractionOff) {
  EXPECT_EQ(format_utc(at(2025y / February / 23, 18h, 5min, 9s, 999ms)), "2025-02-23T18:05:09Z");
  EXPECT_EQ(format_utc(at(2024y / December / 31, 23h, 59min, 59s, 999ms)), "2024-12-31T23:59:59Z");
  EXPECT_EQ(format_utc(at(1969y / December / 31, 23h, 59min, 59s, 500ms)), "1969-12-31T23:59:59Z");
}

TEST(UtcNow, HasTheStoreForm) {
  const std::string now = utc_now();
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(now[4], '-');
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
}

TEST(FormatLocalWithOffset, WritesTheZonesOffsetForTheDate) {
  const struct {
    const char* zone;
    system_clock::time_point when;
    const char* expected;
  } cases[] = {
      {"Europe/Berlin", at(2025y / February / 23, 18h, 5min, 9s, 999ms), "2025-02-23T19:05:09+01:00"},
      {"Europe/Berlin", at(2025y / July / 1, 10h, 0min, 0s), "2025-07-01T12:00:00+02:00"},
      {"UTC", at(2025y / July / 1, 10h, 0min, 0s), "2025-07-01T10:00:00+00:00"},
      {"<-0530>5:30", at(2025y / January / 1, 3h, 0min, 0s), "2024-12-31T21:30:00-05:30"},
  };
  for (const auto& c : cases) {
    TimeZone zone(c.zone);
    EXPECT_EQ(format_local_with_offset(c.when), c.expected) << c.zone;
  }
}

TEST(LocalNowWithOffset, EndsWithAnOffset) {
  TimeZone zone("Europe/Berlin");
  const std::string now = local_now_with_offset();
  ASSERT_EQ(now.size(), 25u);
  EXPECT_TRUE(now.ends_with("+01:00") || now.ends_with("+02:00")) << now;
}

}  // namespace
}  // namespace stimmwaage::support
