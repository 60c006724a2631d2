#pragma once

#include <cstdint>
#include <string>

#include "tray/monitor_state.hpp"

namespace stimmwaage::tray {

// Whole seconds from now until the due time, the fraction cut off; 0 once it has passed.
std::int64_t remaining_seconds(WallTime now, WallTime due);

// "Nächste automatische Prüfung in HH:MM:SS"; the hours grow past two digits when needed.
std::string countdown_text(std::int64_t remaining);

}  // namespace stimmwaage::tray
