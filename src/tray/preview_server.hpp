#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tray/quiet_handler.hpp"

namespace httplib {
class Server;
}

namespace stimmwaage::tray {

// The local preview of the evaluation: the site folder served on 127.0.0.1 by a
// QuietHandler, from a thread of its own; every connection is answered on a worker thread.
class PreviewServer {
 public:
  // Binds 127.0.0.1 at the port and starts serving; throws std::runtime_error when the port
  // cannot be bound (another program took it).
  PreviewServer(const std::filesystem::path& site_dir, int port);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  int port() const { return port_; }
  const std::filesystem::path& site_dir() const { return handler_.site_dir(); }

  // Stops accepting and returns once the serving loop and its workers have ended: at once for
  // a busy connection after its current answer, within KEEP_ALIVE_SECONDS for an idle one.
  // Calling it again does nothing.
  void shutdown();

 private:
  QuietHandler handler_;
  int port_;
  std::unique_ptr<httplib::Server> server_;
  std::thread server_thread_;
};

// How long an idle connection is kept open for the next request, and so the longest
// that shutdown waits for a browser that keeps one.
inline constexpr int KEEP_ALIVE_SECONDS = 2;
// Enough workers that a browser's parallel connections, and those of a few open tabs,
// never wait for one another: each open connection holds a worker while it lives.
inline constexpr int PREVIEW_WORKER_THREADS = 128;

std::unique_ptr<PreviewServer> start_server(const std::filesystem::path& site_dir, int port);

// The address a browser opens for the preview served at the port.
std::string preview_address(int port);

}  // namespace stimmwaage::tray
