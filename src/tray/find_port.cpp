/*
 * Gets a preview port by listening on candidates instead of merely asking whether they are free. A
 * single attempt either returns the held socket or no value, and the search repeats it over a
 * range before it lets the system choose.
 */
#include "tray/find_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace stimmwaage::tray {
namespace {

// Asks the socket itself, since after a request for port 0 only the system knows the number.
int bound_port(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::system_error(errno, std::system_category(), "getsockname");
  }
  return ntohs(address.sin_port);
}

}  // namespace

std::optional<ListeningSocket> listen_on_loopback(int port) {
  support::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!socket.is_open()) throw std::system_error(errno, std::system_category(), "socket");
  const int yes = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return std::nullopt;
  if (::listen(socket.get(), SOMAXCONN) != 0) return std::nullopt;
  // Read in a statement of its own, because the next line moves the socket away.
  const int port_got = bound_port(socket.get());
  return ListeningSocket(std::move(socket), port_got);
}

ListeningSocket find_port(int first_port) {
  for (int port = first_port; port < first_port + PREVIEW_PORT_COUNT; ++port) {
    // Skips 0, which would mean a port of the system's choice, and numbers beyond the range: from
    // 65500 on, only the 36 ports up to 65535 are tried.
    if (port <= 0 || port > 65535) continue;
    if (auto socket = listen_on_loopback(port)) return std::move(*socket);
  }
  if (auto socket = listen_on_loopback(0)) return std::move(*socket);
  throw std::system_error(errno, std::system_category(), "listen on 127.0.0.1");
}

}  // namespace stimmwaage::tray
