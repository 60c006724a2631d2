// A static-file server on Boost.Beast/Asio, only for comparing server libraries in
// bench/preview_server_bench.sh and bench/preview_server_abuse.sh; the program never uses it.
// It answers with the preview's own StaticFileHandler and keeps the preview server's rules: 127.0.0.1
// only, as many serving threads, a request head over 16 KiB gets 431 and the connection closes,
// a body over 64 KiB (or chunked) gets 413 unread, any other body is left unread and the
// connection closes after the answer, pipelined requests are answered in order, idle
// connections close after the same timeout, large files go out by sendfile.
//   beast_serve FOLDER [PORT]
// Prints "port N" once it listens.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/sendfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>  // before Asio, whose C++20 part uses std::exchange without it
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "support/stop_signal_wait.hpp"
#include "tray/find_port.hpp"
#include "tray/preview_server.hpp"
#include "tray/static_file_handler.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using stimmwaage::tray::PreviewAnswer;
using stimmwaage::tray::PreviewRequest;
using stimmwaage::tray::StaticFileHandler;

constexpr unsigned MAX_CONNECTIONS = 4096;
constexpr std::size_t SENDFILE_STEP = 1 << 20;

std::chrono::seconds idle_timeout() { return std::chrono::seconds(stimmwaage::tray::IDLE_TIMEOUT_SECONDS); }

// Lifts the soft descriptor limit towards 4352, enough for the full number of connections and 256
// descriptors besides. It never lowers the limit, and a failure is ignored, leaving the old one in
// force.
void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const rlim_t wanted = MAX_CONNECTIONS + 256;
  if (limit.rlim_cur >= wanted) return;
  // An unprivileged process cannot go past the hard limit, so that caps the request: with a hard
  // limit of 4096 the soft one becomes 4096, not 4352.
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// One client connection, run as a chain of callbacks: read_head, on_head, send, send_file, then
// read_head again or finish. Each pending operation holds a shared_ptr to the object, so it lives
// exactly as long as something is outstanding and is destroyed once a callback returns without
// starting more work.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const StaticFileHandler& handler, std::atomic<unsigned>& open)
      : stream_(std::move(socket)), handler_(handler), open_(open) {}
  // Gives back the place that Server::accept counted before it created this object; the
  // constructor itself does not count.
  ~Connection() { open_.fetch_sub(1, std::memory_order_relaxed); }

  void start() {
    beast::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    // send_file calls sendfile on the raw descriptor, outside Asio. Without this mode a slow
    // client would block the thread there, and with it the other connections of the same
    // io_context, instead of giving EAGAIN.
    stream_.socket().native_non_blocking(true, ignored);
    read_head();
  }

 private:
  void read_head() {
    // A parser handles a single message, so each request gets a new one. buffer_ is kept, since it
    // may already hold the start of the next pipelined request.
    parser_.emplace();
    parser_->header_limit(stimmwaage::tray::MAX_REQUEST_HEAD_BYTES);
    parser_->body_limit(stimmwaage::tray::MAX_REQUEST_BODY_BYTES);  // a longer Content-Length fails the head
    stream_.expires_after(idle_timeout());
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, std::size_t) { self->on_head(error); });
  }

  void on_head(beast::error_code error) {
    if (error == http::error::header_limit || error == http::error::buffer_overflow) return refuse(431);
    if (error == http::error::body_limit) return refuse(413);
    if (error == http::error::end_of_stream || error == http::error::partial_message) return finish();
    // Remaining errors of the HTTP category mean a malformed head and get 400; the limit and
    // end-of-stream cases share that category and so must be tested first. Errors from other
    // categories, such as a timeout or a reset, leave nobody to answer.
    if (error && error.category() == http::make_error_code(http::error::header_limit).category()) return refuse(400);
    if (error) return finish();
    const auto& request = parser_->get();
    const auto length = parser_->content_length();
    const bool chunked = parser_->chunked();
    const bool body = chunked || (length && *length > 0);
    if (chunked || (length && *length > stimmwaage::tray::MAX_REQUEST_BODY_BYTES)) return refuse(413);
    const auto range = request.find(http::field::range);
    std::optional<std::string_view> range_text;
    // The views for range, method and target point into the parser's storage. They hold for this
    // call only, as the next read_head replaces the parser.
    if (range != request.end()) range_text = std::string_view(range->value().data(), range->value().size());
    const std::string_view method(request.method_string().data(), request.method_string().size());
    const std::string_view target(request.target().data(), request.target().size());
    // A request with a permitted body is answered without reading it. The connection must then
    // close, because the unread bytes would otherwise be parsed as the next request head.
    send(handler_.answer(PreviewRequest{method, target, range_text}), method == "HEAD",
         !body && request.keep_alive());
  }

  void refuse(int status) { send(stimmwaage::tray::status_answer(status), false, false); }

  // Keeps the response, file and counters in members because the write finishes after this
  // function has returned. A file answer sends only its head here and leaves the content to
  // send_file; a text answer carries its body in the response.
  void send(PreviewAnswer answer, bool head_only, bool keep_alive) {
    keep_alive_ = keep_alive;
    // A refusal can come before a complete head was parsed, when there is no request version to
    // mirror; 11 is Beast's form of HTTP/1.1.
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    response_.emplace(static_cast<http::status>(answer.status), version);
    for (const auto& [name, value] : answer.headers) response_->set(name, value);
    response_->keep_alive(keep_alive);
    if (answer.file.is_open()) {
      file_ = std::move(answer.file);
      offset_ = static_cast<off_t>(answer.offset);
      // HEAD announces the full length but transfers nothing. For a range of 50 bytes at offset
      // 100, GET starts sendfile at 100 with 50 remaining, while HEAD starts with 0.
      remaining_ = head_only ? 0 : answer.length;
      response_->content_length(answer.length);
    } else {
      response_->content_length(answer.text.size());
      if (!head_only) response_->body() = std::move(answer.text);
    }
    stream_.expires_after(idle_timeout());
    http::async_write(stream_, *response_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      if (error) return self->finish();
      // Text and HEAD answers pass through here as well: with remaining_ at 0 the loop is skipped
      // and only the closing steps run.
      self->send_file();
    });
  }

  // The rest of a large answer straight from the file; waits whenever the socket is full.
  void send_file() {
    while (remaining_ > 0) {
      // sendfile advances offset_ itself, so only remaining_ is adjusted below. A short write or a
      // wait therefore resumes at the right byte.
      const auto n = ::sendfile(stream_.socket().native_handle(), file_.get(), &offset_,
                                static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, SENDFILE_STEP)));
      if (n > 0) {
        remaining_ -= static_cast<std::uint64_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code error) {
          if (error) return self->finish();
          self->send_file();
        });
        return;
      } else {
        return finish();  // the peer went, or the file shrank
      }
    }
    file_ = {};
    response_.reset();
    // The next head is read only after the whole answer has gone out, which keeps pipelined
    // answers in order.
    if (keep_alive_) return read_head();
    finish();
  }

  void finish() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  const StaticFileHandler& handler_;
  std::atomic<unsigned>& open_;
  // The maximum exceeds the head limit by 8 KiB, leaving room for bytes that arrive behind a head.
  beast::flat_buffer buffer_{stimmwaage::tray::MAX_REQUEST_HEAD_BYTES + 8 * 1024};
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  stimmwaage::support::FileDescriptor file_;
  off_t offset_ = 0;
  std::uint64_t remaining_ = 0;
  bool keep_alive_ = false;
};

// One io_context per serving thread; the acceptor hands the connections round.
class Server {
 public:
  Server(const char* site_dir, stimmwaage::tray::ListeningSocket socket)
      : handler_(site_dir), contexts_(stimmwaage::tray::PREVIEW_SERVER_THREADS), port_(socket.port()),
        acceptor_(contexts_[0], tcp::v4(), socket.release()) {
    // The guards keep run() from returning while a context has no connection yet, so they must
    // exist before the threads start.
    for (auto& context : contexts_) guards_.emplace_back(asio::make_work_guard(context));
    accept();
    for (auto& context : contexts_) threads_.emplace_back([&context] { context.run(); });
  }
  ~Server() {
    // Every context is stopped before the first join, so the threads wind down together and none
    // is still running when the members are destroyed.
    for (auto& context : contexts_) context.stop();
    for (auto& thread : threads_) thread.join();
  }
  int port() const { return port_; }

 private:
  void accept() {
    // Round robin over the contexts. next_ needs no lock: the first call comes before the threads
    // start, and later ones run in the acceptor's handler on the single thread of contexts_[0].
    auto& context = contexts_[next_++ % contexts_.size()];
    acceptor_.async_accept(context, [this](beast::error_code error, tcp::socket socket) {
      if (!error) {
        // fetch_add returns the count before the addition: at 4095 the connection becomes the
        // 4096th and is kept, at 4096 the addition is undone and the socket closes as it leaves
        // scope.
        if (open_.fetch_add(1, std::memory_order_relaxed) >= MAX_CONNECTIONS) {
          open_.fetch_sub(1, std::memory_order_relaxed);
        } else {
          std::make_shared<Connection>(std::move(socket), handler_, open_)->start();
        }
      }
      // Accepting goes on after a failed attempt; only cancellation of the acceptor ends the
      // chain.
      if (error != asio::error::operation_aborted) accept();
    });
  }

  // handler_ and open_ stand before contexts_ so that they are destroyed after it. Destroying a
  // context drops its pending callbacks and with them the last connections, whose destructors
  // still use open_.
  StaticFileHandler handler_;
  std::atomic<unsigned> open_{0};
  std::vector<asio::io_context> contexts_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  // Must stay declared before acceptor_: members are initialised in this order, and the port has
  // to be read from the socket before release() hands its descriptor over.
  int port_;
  tcp::acceptor acceptor_;
  std::size_t next_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [PORT]\n", argv[0]);
    return 2;
  }
  const stimmwaage::support::StopSignalWait stop;
  std::signal(SIGPIPE, SIG_IGN);  // sendfile to a peer that has gone would end the program
  try {
    raise_descriptor_limit();
    // A port that is not a number makes std::stoi throw, which ends in the handler below with exit
    // status 1.
    auto socket = argc == 3 ? stimmwaage::tray::listen_on_loopback(std::stoi(argv[2]))
                            : std::optional(stimmwaage::tray::find_port());
    if (!socket) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::string(argv[2]));
    Server server(argv[1], std::move(*socket));
    std::printf("port %d\n", server.port());
    // Output to a pipe is buffered in full, so without the flush a script waiting for the port
    // would not see it while the server runs.
    std::fflush(stdout);
    // Once this returns, leaving the try block destroys the server, which stops its contexts and
    // joins its threads.
    stop.wait();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
