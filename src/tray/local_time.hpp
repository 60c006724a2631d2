#pragma once

#include <string>

#include "tray/monitor_state.hpp"

namespace stimmwaage::tray {

// The local wall-clock time in a strftime pattern.
std::string format_local_time(WallTime when, const char* pattern);

}  // namespace stimmwaage::tray
