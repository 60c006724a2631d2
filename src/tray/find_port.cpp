#include "tray/find_port.hpp"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "tray/port_claim.hpp"

namespace stimmwaage::tray {
namespace {

#ifdef _WIN32
constexpr NativeSocket NO_SOCKET = INVALID_SOCKET;
void close_native(NativeSocket socket) { closesocket(socket); }
int last_socket_error() { return WSAGetLastError(); }

// Winsock must be started in every process that uses it; the count is per call pair.
struct WinsockSession {
  WinsockSession() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
      throw std::system_error(last_socket_error(), std::system_category(), "WSAStartup");
    }
  }
  ~WinsockSession() { WSACleanup(); }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
};
#else
constexpr NativeSocket NO_SOCKET = -1;
void close_native(NativeSocket socket) { ::close(socket); }
int last_socket_error() { return errno; }
#endif

// One IPv4 TCP socket, closed when it goes.
class ProbeSocket {
 public:
  ProbeSocket() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    if (socket_ == NO_SOCKET) throw std::system_error(last_socket_error(), std::system_category(), "socket");
  }
  ~ProbeSocket() { close_native(socket_); }
  ProbeSocket(const ProbeSocket&) = delete;
  ProbeSocket& operator=(const ProbeSocket&) = delete;

  // Tested as the server will bind it.
  void allow_address_reuse() { claim_port(socket_); }

  bool bind_loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    return ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }

  int bound_port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::system_error(last_socket_error(), std::system_category(), "getsockname");
    }
    return ntohs(address.sin_port);
  }

 private:
  NativeSocket socket_;
};

bool binds(int port) {
  ProbeSocket probe;
  probe.allow_address_reuse();
  return probe.bind_loopback(port);
}

}  // namespace

int find_port(int first_port) {
#ifdef _WIN32
  const WinsockSession winsock;
#endif
  for (int port = first_port; port < first_port + PREVIEW_PORT_COUNT; ++port) {
    if (port > 0 && port <= 65535 && binds(port)) return port;
  }
  ProbeSocket any;
  if (!any.bind_loopback(0)) throw std::system_error(last_socket_error(), std::system_category(), "bind");
  return any.bound_port();
}

}  // namespace stimmwaage::tray
