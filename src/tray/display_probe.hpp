#pragma once

#include <optional>
#include <string>

namespace stimmwaage::tray {

// Why the desktop toolkit would find no display to open, tested before it is started (it
// would abort the process instead): no DISPLAY and no WAYLAND_DISPLAY, an X server that
// refuses the connection, a Wayland socket that nobody listens on. No value when a display
// answers, or when QT_QPA_PLATFORM names a platform that needs none (offscreen, minimal).
std::optional<std::string> missing_display_reason();

}  // namespace stimmwaage::tray
