#pragma once

#include <chrono>
#include <string>

namespace stimmwaage::support {

// YYYY-MM-DDTHH:MM:SSZ, the fraction of the second cut off.
std::string format_utc(std::chrono::system_clock::time_point when);
std::string utc_now();

// Local time with its UTC offset, to whole seconds: 2025-02-23T19:05:09+01:00.
std::string format_local_with_offset(std::chrono::system_clock::time_point when);
std::string local_now_with_offset();

}  // namespace stimmwaage::support
