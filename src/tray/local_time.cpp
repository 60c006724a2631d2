/*
 * Converts between time points and text by way of the C calendar structure: formatting uses the
 * local zone, parsing reads UTC.
 */
#include "tray/local_time.hpp"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace stimmwaage::tray {

std::string format_local_time(WallTime when, const char* pattern) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[64];
  // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
  const auto length = std::strftime(text, sizeof text, pattern, &local);
  return std::string(text, length);
}

std::string german_local_time(WallTime when) { return format_local_time(when, "%d.%m.%Y, %H:%M Uhr"); }

std::optional<WallTime> parse_utc_stamp(const std::string& stamp) {
  std::tm utc{};
  std::istringstream in(stamp);
  in >> std::get_time(&utc, "%Y-%m-%dT%H:%M:%SZ");
  // get_time may accept shorter fields and leaves trailing text unread; the exact length of 20
  // rejects both.
  if (in.fail() || stamp.size() != 20) return std::nullopt;
#ifdef _WIN32
  const std::time_t seconds = _mkgmtime(&utc);
#else
  const std::time_t seconds = timegm(&utc);
#endif
  // -1 also stands for the second before 1970, so that one valid stamp yields no value.
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

}  // namespace stimmwaage::tray
