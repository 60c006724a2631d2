#include "tray/preview_server.hpp"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include <fmt/format.h>

#include "tray/port_claim.hpp"

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace stimmwaage::tray {
namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
// Requests a browser sends on one connection before the server closes it.
constexpr std::size_t KEEP_ALIVE_REQUESTS = 1000;

}  // namespace

PreviewServer::PreviewServer(const std::filesystem::path& site_dir, int port)
    : handler_(site_dir), port_(port), server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(PREVIEW_WORKER_THREADS); };
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(KEEP_ALIVE_REQUESTS);
  server_->set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
  socket_t listening = INVALID_SOCKET;
  // Replaces the library's own socket options, SO_REUSEPORT on Linux.
  server_->set_socket_options([&listening](socket_t socket) {
    claim_port(socket);
    listening = socket;
  });
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    handler_.handle(request, response);
    return httplib::Server::HandlerResponse::Handled;
  });
  if (!server_->bind_to_port(LOOPBACK, port)) {
    throw std::runtime_error(fmt::format("cannot listen on {}:{}", LOOPBACK, port));
  }
#ifndef _WIN32
  // The library listens with a queue of 5, so a burst of new connections (a browser opening
  // its parallel connections, a page reload) waits a second for each one dropped. Listening
  // again only lengthens the queue.
  if (listening != INVALID_SOCKET) ::listen(listening, SOMAXCONN);
#endif
  server_thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // A stop that came before the loop runs would be lost and the join would never return.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

PreviewServer::~PreviewServer() { shutdown(); }

void PreviewServer::shutdown() {
  if (!server_thread_.joinable()) return;
  server_->stop();
  server_thread_.join();
}

std::unique_ptr<PreviewServer> start_server(const std::filesystem::path& site_dir, int port) {
  return std::make_unique<PreviewServer>(site_dir, port);
}

std::string preview_address(int port) { return fmt::format("http://{}:{}/", LOOPBACK, port); }

}  // namespace stimmwaage::tray
