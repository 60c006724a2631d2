#include "tray/preview_server.hpp"

#include <fcntl.h>
#include <microhttpd.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace stimmwaage::tray {
namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
// Each connection's buffers for the request head and the answer's header lines: room for
// the longest head that is read, with some to spare, so that the head limit is checked
// here with its own answer rather than met by running out of buffer.
constexpr std::size_t CONNECTION_MEMORY_BYTES = MAX_REQUEST_HEAD_BYTES + 24 * 1024;
// Open connections at most; the others wait in the listening queue.
constexpr unsigned MAX_CONNECTIONS = 4096;
// Descriptors kept for everything else the program opens.
constexpr rlim_t SPARE_DESCRIPTORS = 256;

// Raises the process's soft limit of open descriptors as far as the hard limit allows (the
// usual soft limit of 1,024 would let a thousand idle connections starve everything else)
// and returns how many connections fit under it.
unsigned connection_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 512;
  const rlim_t wanted = MAX_CONNECTIONS + SPARE_DESCRIPTORS;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return MAX_CONNECTIONS;
  if (limit.rlim_cur <= 2 * SPARE_DESCRIPTORS) return static_cast<unsigned>(limit.rlim_cur / 2);
  return static_cast<unsigned>(std::min<rlim_t>(MAX_CONNECTIONS, limit.rlim_cur - SPARE_DESCRIPTORS));
}

// Paths are decoded by the handler itself, so the library leaves the target as sent.
size_t keep_escapes(void*, MHD_Connection*, char* text) { return std::char_traits<char>::length(text); }

void log_nothing(void*, const char*, va_list) {}

MHD_Result add_length(void* total, MHD_ValueKind, const char* key, const char* value) {
  *static_cast<std::size_t*>(total) += std::char_traits<char>::length(key) + (value ? std::char_traits<char>::length(value) : 0) + 4;
  return MHD_YES;
}

std::size_t head_bytes(MHD_Connection* connection, std::string_view method, std::string_view url) {
  std::size_t total = method.size() + url.size() + 12;
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, add_length, &total);
  MHD_get_connection_values(connection, MHD_HEADER_KIND, add_length, &total);
  return total;
}

std::optional<std::string_view> header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// Whether the request comes with a body; its length when it announces one.
struct DeclaredBody {
  bool present = false;
  std::optional<std::uint64_t> length;
};

DeclaredBody declared_body(MHD_Connection* connection) {
  DeclaredBody body;
  if (const auto length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), value);
    body.present = true;
    if (error == std::errc() && end == length->data() + length->size()) {
      body.present = value > 0;
      body.length = value;
    }
  }
  if (header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
    body.present = true;
    body.length.reset();
  }
  return body;
}

MHD_Result send_answer(MHD_Connection* connection, PreviewAnswer answer, bool close) {
  MHD_Response* response = nullptr;
  if (answer.file.is_open()) {
    // The library owns the descriptor from here and sends from it with sendfile.
    const int fd = answer.file.release();
    response = MHD_create_response_from_fd_at_offset64(answer.length, fd, answer.offset);
    if (!response) ::close(fd);
  } else {
    // The bytes move into the answer and are freed once it is sent.
    auto* bytes = new std::string(std::move(answer.text));
    response = MHD_create_response_from_buffer_with_free_callback_cls(
        bytes->size(), bytes->data(), [](void* text) { delete static_cast<std::string*>(text); }, bytes);
    if (!response) delete bytes;
  }
  if (!response) return MHD_NO;
  for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

// A request the server refuses is answered on the library's first call, before its body
// is read; the library then closes the connection without reading any further. Any other is
// answered on the second call, once the library knows that no body follows, so that the
// connection stays open for the next request (an answer queued on the first call always
// ends the connection).
MHD_Result answer_request(void* handler, MHD_Connection* connection, const char* url, const char* method,
                          const char*, const char*, size_t* upload_size, void** request_state) {
  const std::string_view target(url);
  if (*request_state == nullptr) {
    if (head_bytes(connection, method, target) > MAX_REQUEST_HEAD_BYTES) {
      return send_answer(connection, status_answer(431), true);
    }
    const DeclaredBody body = declared_body(connection);
    if (body.present && (!body.length || *body.length > MAX_REQUEST_BODY_BYTES)) {
      return send_answer(connection, status_answer(413), true);
    }
    // A blank inside the target means a request line that is not method, target and version.
    if (target.find_first_of(" \t") != std::string_view::npos) {
      return send_answer(connection, status_answer(400), true);
    }
    if (body.present) {
      // Served all the same, but the body is left unread and the connection ends.
      const PreviewRequest request{method, target, header(connection, MHD_HTTP_HEADER_RANGE)};
      return send_answer(connection, static_cast<const StaticFileHandler*>(handler)->answer(request), true);
    }
    *request_state = connection;  // any value: the head has been seen
    return MHD_YES;
  }
  if (*upload_size != 0) {  // not announced, so not expected; never read
    *upload_size = 0;
    return MHD_NO;
  }
  const PreviewRequest request{method, target, header(connection, MHD_HTTP_HEADER_RANGE)};
  return send_answer(connection, static_cast<const StaticFileHandler*>(handler)->answer(request), false);
}

ListeningSocket listen_exactly(int port) {
  auto socket = listen_on_loopback(port);
  if (!socket) throw std::runtime_error(fmt::format("cannot listen on {}:{}", LOOPBACK, port));
  return std::move(*socket);
}

}  // namespace

PreviewServer::PreviewServer(const std::filesystem::path& site_dir, ListeningSocket socket)
    : handler_(site_dir), port_(socket.port()) {
  ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK);
  const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_TURBO;
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &answer_request, const_cast<StaticFileHandler*>(&handler_),
      MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(socket.get()),
      MHD_OPTION_THREAD_POOL_SIZE, PREVIEW_SERVER_THREADS,
      MHD_OPTION_CONNECTION_LIMIT, connection_limit(),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, CONNECTION_MEMORY_BYTES,
      MHD_OPTION_CONNECTION_TIMEOUT, IDLE_TIMEOUT_SECONDS,
      MHD_OPTION_UNESCAPE_CALLBACK, &keep_escapes, nullptr,
      MHD_OPTION_EXTERNAL_LOGGER, &log_nothing, nullptr,
      MHD_OPTION_END);
  if (!daemon_) throw std::runtime_error(fmt::format("cannot serve on {}:{}", LOOPBACK, port_));
  // The library closes the listening socket when it stops.
  socket.release();
}

PreviewServer::PreviewServer(const std::filesystem::path& site_dir, int port)
    : PreviewServer(site_dir, listen_exactly(port)) {}

PreviewServer::~PreviewServer() { shutdown(); }

void PreviewServer::shutdown() {
  if (!daemon_) return;
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

std::unique_ptr<PreviewServer> start_server(const std::filesystem::path& site_dir, ListeningSocket socket) {
  return std::make_unique<PreviewServer>(site_dir, std::move(socket));
}

std::unique_ptr<PreviewServer> start_server(const std::filesystem::path& site_dir, int port) {
  return std::make_unique<PreviewServer>(site_dir, port);
}

std::string preview_address(int port) { return fmt::format("http://{}:{}/", LOOPBACK, port); }

}  // namespace stimmwaage::tray
