/*
 * Sets one socket option, picked by platform at compile time; it has to be set before the socket
 * is bound.
 */
#include "tray/port_claim.hpp"

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace stimmwaage::tray {

void claim_port(NativeSocket socket) {
  const int yes = 1;
#ifdef _WIN32
  setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

}  // namespace stimmwaage::tray
