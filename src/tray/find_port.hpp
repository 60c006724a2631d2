#pragma once

#include <optional>

#include "support/file_descriptor.hpp"

namespace stimmwaage::tray {

// The first port that the preview server tries; the next 49 follow when it is taken.
inline constexpr int FIRST_PREVIEW_PORT = 8765;
inline constexpr int PREVIEW_PORT_COUNT = 50;

// A TCP socket bound to 127.0.0.1 and listening, closed when it goes unless handed over.
class ListeningSocket {
 public:
  ListeningSocket(support::FileDescriptor socket, int port) : socket_(std::move(socket)), port_(port) {}

  int port() const { return port_; }
  int get() const { return socket_.get(); }
  // Hands the socket to a new owner, which closes it.
  int release() { return socket_.release(); }

 private:
  support::FileDescriptor socket_;
  int port_;
};

// Listens on 127.0.0.1 at the port (0: one that the system picks); no value when another
// socket holds it. Address reuse is set, so that a port whose last connection lingers in
// TIME_WAIT counts as free; never SO_REUSEPORT, which would let a second program listen on
// the very port and take some of its connections. Throws std::system_error when no socket
// can be made at all.
std::optional<ListeningSocket> listen_on_loopback(int port);

// Listens on the first of first_port and the 49 after it that is free, else on a port that
// the operating system picks. Listening is the test, so the port found stays held: two
// programs starting at the same moment get two ports. Throws std::system_error when even
// the last resort fails.
ListeningSocket find_port(int first_port = FIRST_PREVIEW_PORT);

}  // namespace stimmwaage::tray
