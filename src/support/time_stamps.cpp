#include "support/time_stamps.hpp"

#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include <fmt/format.h>

namespace stimmwaage::support {
namespace {

// Whole seconds, cut off towards the past (also before 1970, where truncation would round up).
std::time_t whole_seconds(std::chrono::system_clock::time_point when) {
  return static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(when).time_since_epoch().count());
}

std::string date_and_time(const std::tm& parts) {
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// "+01:00"; an offset with seconds (old local mean times) keeps them, "+00:53:28".
std::string utc_offset(long offset_seconds) {
  const char sign = offset_seconds < 0 ? '-' : '+';
  const long magnitude = std::labs(offset_seconds);
  std::string text = fmt::format("{}{:02}:{:02}", sign, magnitude / 3600, magnitude % 3600 / 60);
  if (magnitude % 60 != 0) text += fmt::format(":{:02}", magnitude % 60);
  return text;
}

}  // namespace

std::string format_utc(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = whole_seconds(when);
  std::tm parts{};
  if (!gmtime_r(&seconds, &parts)) throw std::runtime_error("time out of range");
  return date_and_time(parts) + "Z";
}

std::string utc_now() { return format_utc(std::chrono::system_clock::now()); }

std::string format_local_with_offset(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = whole_seconds(when);
  // localtime_r need not look at TZ again; tzset makes a changed time zone count.
  tzset();
  std::tm parts{};
  if (!localtime_r(&seconds, &parts)) throw std::runtime_error("time out of range");
  return date_and_time(parts) + utc_offset(parts.tm_gmtoff);
}

std::string local_now_with_offset() { return format_local_with_offset(std::chrono::system_clock::now()); }

}  // namespace stimmwaage::support
