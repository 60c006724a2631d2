#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tray/find_port.hpp"
#include "tray/static_file_handler.hpp"

struct MHD_Daemon;

namespace stimmwaage::tray {

// The local preview of the evaluation: the site folder served on 127.0.0.1 by a
// StaticFileHandler. A few threads wait on all connections at once (epoll), so idle or slow
// clients cost a little memory each and never hold up the others.
class PreviewServer {
 public:
  // Serves on a socket that already listens (as find_port leaves it).
  PreviewServer(const std::filesystem::path& site_dir, ListeningSocket socket);
  // Listens on 127.0.0.1 at the port first; throws std::runtime_error when another socket
  // holds it.
  PreviewServer(const std::filesystem::path& site_dir, int port);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  int port() const { return port_; }
  const std::filesystem::path& site_dir() const { return handler_.site_dir(); }

  // Closes the listening socket and every connection and returns once the serving threads
  // have ended. Calling it again does nothing.
  void shutdown();

 private:
  StaticFileHandler handler_;
  int port_;
  MHD_Daemon* daemon_ = nullptr;
};

// Threads that serve every connection; the server starts no others.
inline constexpr unsigned PREVIEW_SERVER_THREADS = 6;
// How long a connection may stay silent (idle between requests, or stalled mid-request)
// before it is closed.
inline constexpr unsigned IDLE_TIMEOUT_SECONDS = 10;
// The request line and header fields together; a longer head gets 431 and the connection
// is closed.
inline constexpr std::size_t MAX_REQUEST_HEAD_BYTES = 16 * 1024;
// A request that announces a longer body gets 413 at once; no body is ever read.
inline constexpr std::size_t MAX_REQUEST_BODY_BYTES = 64 * 1024;

std::unique_ptr<PreviewServer> start_server(const std::filesystem::path& site_dir, ListeningSocket socket);
std::unique_ptr<PreviewServer> start_server(const std::filesystem::path& site_dir, int port);

// The address a browser opens for the preview served at the port.
std::string preview_address(int port);

}  // namespace stimmwaage::tray
