#pragma once

#include <optional>
#include <string>

#include "tray/monitor_state.hpp"

namespace stimmwaage::tray {

// The local wall-clock time in a strftime pattern.
std::string format_local_time(WallTime when, const char* pattern);

// The local date and time as German readers write it: "21.12.2026, 07:15 Uhr".
std::string german_local_time(WallTime when);

// A UTC time stamp "YYYY-MM-DDTHH:MM:SSZ"; no value for anything else.
std::optional<WallTime> parse_utc_stamp(const std::string& stamp);

}  // namespace stimmwaage::tray
