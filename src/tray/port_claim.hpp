#pragma once

#ifdef _WIN32
#include <winsock2.h>
#endif

namespace stimmwaage::tray {

#ifdef _WIN32
using NativeSocket = SOCKET;
#else
using NativeSocket = int;
#endif

// Sets the socket up to bind a port as the preview server binds it. Elsewhere that is
// address reuse, so that a port whose last connection lingers in TIME_WAIT counts as free;
// never SO_REUSEPORT, which would let a second socket bind the very port and take some of
// its connections. On Windows SO_REUSEADDR would allow just that, so the port is claimed
// exclusively instead.
void claim_port(NativeSocket socket);

}  // namespace stimmwaage::tray
