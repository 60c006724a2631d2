#pragma once

namespace stimmwaage::tray {

// The first port that the preview server tries; the next 49 follow when it is taken.
inline constexpr int FIRST_PREVIEW_PORT = 8765;
inline constexpr int PREVIEW_PORT_COUNT = 50;

// A port on 127.0.0.1 that a server can bind now: the first of first_port and the 49 after
// it that binds, else one that the operating system picks. Only binds, never listens, so
// the port is free again on return. Throws std::system_error when even the last resort fails.
int find_port(int first_port = FIRST_PREVIEW_PORT);

}  // namespace stimmwaage::tray
