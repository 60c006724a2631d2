#include "tray/local_time.hpp"

#include <ctime>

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
  const auto length = std::strftime(text, sizeof text, pattern, &local);
  return std::string(text, length);
}

}  // namespace stimmwaage::tray
