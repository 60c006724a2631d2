/*
 * Runs an HTTP server on the loopback address in a thread of its own, which answers GET requests
 * from files under a root and alters the answers path by path as a test asks. The setters store a
 * Behaviour for a path under the state's mutex; for each request take_behaviour logs it and copies
 * that Behaviour under the same mutex, and handle then works on the copy, so a change applies from
 * the next request on. The constructor returns only when the accept loop runs, and the destructor
 * wakes sleeping handlers before it stops the loop and joins the thread.
 */
#include <atomic>
#include "common/mirror_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace stimmwaage::testing {
namespace {

// What a test has asked for on one path; the defaults mean an ordinary answer. Several settings
// can be combined, and the order of the checks in handle and send decides which one wins.
struct Behaviour {
  std::optional<std::string> charset;
  std::optional<int> status;
  std::optional<int> status_times;  // no value: always
  std::chrono::milliseconds delay{0};
  std::optional<std::chrono::milliseconds> trickle;
  std::optional<std::pair<std::string, int>> redirect;
  bool drop = false;
  bool gzip = false;
  std::optional<std::string> cookie;
  std::optional<std::pair<std::string, std::string>> served;  // body, content type
  std::optional<std::size_t> oversize;
  // Added to the real body size to get the announced one, so a negative value announces too
  // little.
  std::optional<long> length_lie;
  bool stopped = false;  // the whole server, not this path
};

// No value means that the file could not be opened. An empty file gives an empty string, so it is
// served as an empty page and not as a 404.
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Looks for whole segments only: "/a/../b" and "/a/.." match, "/a..b.htm" does not.
bool has_parent_segment(std::string_view path) {
  return path == ".." || path.starts_with("../") || path.find("/../") != std::string_view::npos ||
         path.ends_with("/..");
}

// Names no charset; handle appends one when the path has it set. The comparison is case-sensitive,
// so ".HTM" falls through to the last line.
std::string content_type_for(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".htm" || extension == ".html") return "text/html";
  if (extension == ".md" || extension == ".txt") return "text/plain";
  if (extension == ".css") return "text/css";
  return "application/octet-stream";
}

std::string gzip_bytes(const std::string& body) {
  // The true below marks this as the last piece of input, so the compressor finishes the gzip
  // stream. It may hand over its output in several parts, which is why the callback appends.
  httplib::detail::gzip_compressor compressor;
  std::string compressed;
  const bool ok = compressor.compress(body.data(), body.size(), true, [&](const char* data, size_t length) {
    compressed.append(data, length);
    return true;
  });
  if (!ok) throw std::runtime_error("gzip compression failed");
  return compressed;
}

// Ports are stored in network byte order. For other socket families the result is -1, which
// matches no real port.
int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// httplib has no way for a handler to hang up without answering. The server's end of the
// connection is the socket whose local port is the server's and whose peer is the client's
// port; shutting it down makes the client see the connection close before any answer.
void hang_up(int server_port, int client_port) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      // A name that is not a number is no descriptor to look at.
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t local_size = sizeof local, peer_size = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0) continue;
    // The listening socket has the same local port but no peer, so this call fails for it and it
    // is left alone.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) continue;
    // A client in the same process has its own end of the connection in this folder too, with the
    // two ports swapped. Comparing both in this direction picks the server's end.
    if (port_of(local) == server_port && port_of(peer) == client_port) {
      ::shutdown(fd, SHUT_RDWR);
      // The descriptor is shut down but not closed, because httplib still owns it and closes it
      // itself.
      return;
    }
  }
}

}  // namespace

// Lives on the heap behind a pointer, since the request handler and the server thread keep
// references to it. The mutex guards stopping, behaviours, log and requests_until_stop; root and
// port are set before the thread starts and only read afterwards.
struct MirrorServer::State {
  std::filesystem::path root;
  httplib::Server server;
  int port = 0;
  std::thread thread;
  // Set by the server thread once its loop has returned; atomic because the destructor reads it
  // without the mutex.
  std::atomic<bool> finished{false};

  mutable std::mutex mutex;
  std::condition_variable stop_signal;
  bool stopping = false;
  std::map<std::string, Behaviour> behaviours;
  std::vector<MirrorRequest> log;
  // How many more requests, on whatever path, get an answer; no value means no limit.
  std::optional<int> requests_until_stop;

  // Sleeps unless the server is being stopped; false when it is.
  bool wait(std::chrono::milliseconds duration) {
    // The mutex is released during the wait, so other requests and the setters can go on
    // meanwhile.
    std::unique_lock lock(mutex);
    return !stop_signal.wait_for(lock, duration, [this] { return stopping; });
  }

  // Logging, counting down and copying happen under one lock, so two requests at the same time
  // cannot use up the same count. Requests that are then dropped are in the log as well.
  Behaviour take_behaviour(const httplib::Request& request) {
    std::lock_guard lock(mutex);
    log.push_back({request.path, request.get_header_value("User-Agent"), request.get_header_value("Cookie"),
                   request.get_header_value("Accept-Encoding"), request.remote_port});
    // Creates a default entry for a path seen for the first time, which gives the ordinary answer.
    Behaviour& stored = behaviours[request.path];
    Behaviour current = stored;
    if (requests_until_stop) {
      if (*requests_until_stop > 0) {
        --*requests_until_stop;
      } else {
        current.stopped = true;
      }
    }
    // With fail_with(path, 503, 2) the count goes from 2 to 1 to 0 over two failing requests; the
    // third finds 0 and loses the status in its copy only.
    if (stored.status && stored.status_times) {
      if (*stored.status_times > 0) {
        --*stored.status_times;
      } else {
        current.status.reset();
      }
    }
    return current;
  }

  // The checks run from the strongest setting to the weakest: hanging up, delay, status, redirect,
  // oversize, and last the page itself. A delay therefore also holds back an error or a redirect,
  // and a status hides a redirect on the same path.
  void handle(const httplib::Request& request, httplib::Response& response) {
    const Behaviour behaviour = take_behaviour(request);
    if (behaviour.drop || behaviour.stopped) {
      hang_up(port, request.remote_port);
      return;
    }
    if (behaviour.delay.count() > 0 && !wait(behaviour.delay)) return;
    if (behaviour.status) {
      response.status = *behaviour.status;
      response.set_content("Fehler " + std::to_string(*behaviour.status), "text/plain");
      return;
    }
    if (behaviour.redirect) {
      response.set_redirect(behaviour.redirect->first, behaviour.redirect->second);
      return;
    }
    // Comes after the status and redirect checks, so those answers carry no cookie, while filler
    // and pages do.
    if (behaviour.cookie) response.set_header("Set-Cookie", *behaviour.cookie);
    if (behaviour.oversize) {
      send_filler(response, *behaviour.oversize);
      return;
    }
    // A body given by serve takes the place of the file, so the path needs no file under the root.
    std::optional<std::pair<std::string, std::string>> page = behaviour.served;
    if (!page) page = load(request.path, response);
    if (!page) return;
    std::string content_type = page->second;
    if (behaviour.charset) content_type += "; charset=" + *behaviour.charset;
    send(response, std::move(page->first), content_type, behaviour);
  }

  // Returns body and content type, or no value when the response has already been filled in with a
  // 404 or a redirect.
  std::optional<std::pair<std::string, std::string>> load(const std::string& path, httplib::Response& response) {
    if (path.empty() || path.front() != '/' || has_parent_segment(path)) {
      response.status = 404;
      return std::nullopt;
    }
    std::filesystem::path file = root / path.substr(1);
    if (path.back() == '/') {
      file /= "index.htm";
    } else if (std::filesystem::is_directory(file)) {
      // "/umfragen" is sent on to "/umfragen/", so that relative links in the index page resolve
      // inside the folder.
      response.set_redirect(path + "/", 301);
      return std::nullopt;
    }
    std::optional<std::string> body = read_whole_file(file);
    if (!body) {
      response.status = 404;
      response.set_content("Nicht gefunden", "text/plain");
      return std::nullopt;
    }
    return std::make_pair(std::move(*body), content_type_for(file));
  }

  void send_filler(httplib::Response& response, std::size_t bytes);
  void send_with_wrong_length(httplib::Response& response, std::string body, const std::string& content_type,
                              long difference);

  void send(httplib::Response& response, std::string body, const std::string& content_type,
            const Behaviour& behaviour) {
    // httplib compresses what it sends with brotli at its best quality, which takes seconds of
    // CPU for a page of megabytes; such pages are sent as they are.
    constexpr std::size_t LARGEST_COMPRESSED_BODY = std::size_t{1} << 20;
    // A gzip body falls through to the provider below and can still be trickled, but a wrong
    // length has no effect on it. The client's Accept-Encoding is not asked.
    if (behaviour.gzip) {
      response.set_header("Content-Encoding", "gzip");
      body = gzip_bytes(body);
    } else if (behaviour.length_lie) {
      send_with_wrong_length(response, std::move(body), content_type, *behaviour.length_lie);
      return;
    } else if (!behaviour.trickle && body.size() <= LARGEST_COMPRESSED_BODY) {
      response.set_content(std::move(body), content_type.c_str());
      return;
    }
    // A provider with a known length is sent as it is, never compressed again by httplib.
    const auto shared_body = std::make_shared<std::string>(std::move(body));
    const std::chrono::milliseconds per_byte = behaviour.trickle.value_or(std::chrono::milliseconds(0));
    // httplib calls the provider after handle has returned, so the lambda shares ownership of the
    // body instead of pointing to a local one.
    response.set_content_provider(
        shared_body->size(), content_type,
        [this, shared_body, per_byte](size_t offset, size_t length, httplib::DataSink& sink) {
          if (per_byte.count() == 0) return sink.write(shared_body->data() + offset, length);
          // One byte for each wait, so 1,000 bytes at 5 ms take at least five seconds. Returning
          // false when the server stops ends the answer early.
          if (!wait(per_byte)) return false;
          return sink.write(shared_body->data() + offset, 1);
        });
  }
};

// Sent in chunks, so no total length is announced and the client learns the size only by reading.
// For 100,000 bytes the provider writes 65,536, then 34,464, and then ends the answer.
void MirrorServer::State::send_filler(httplib::Response& response, std::size_t bytes) {
  static constexpr std::size_t CHUNK = 1 << 16;
  const auto chunk = std::make_shared<std::string>(CHUNK, 'x');
  response.set_chunked_content_provider("text/html", [this, chunk, bytes](size_t offset, httplib::DataSink& sink) {
    if (offset >= bytes) {
      sink.done();
      return true;
    }
    std::lock_guard lock(mutex);
    if (stopping) return false;
    return sink.write(chunk->data(), std::min(CHUNK, bytes - offset));
  });
}

void MirrorServer::State::send_with_wrong_length(httplib::Response& response, std::string body,
                                                 const std::string& content_type, long difference) {
  const auto shared_body = std::make_shared<std::string>(std::move(body));
  // A body of 100 bytes with a difference of 20 is announced as 120, and with -20 as 80. The lower
  // bound of 0 keeps a large negative difference from wrapping round in the cast to an unsigned
  // size.
  const long announced = std::max(0L, static_cast<long>(shared_body->size()) + difference);
  response.set_content_provider(static_cast<size_t>(announced), content_type,
                                [shared_body](size_t offset, size_t, httplib::DataSink& sink) {
                                  // The whole body in one write, whatever was announced; a short
                                  // body then ends the answer by closing the connection.
                                  return offset == 0 && sink.write(shared_body->data(), shared_body->size());
                                });
}

MirrorServer::MirrorServer(std::filesystem::path root, std::optional<int> port)
    : state_(std::make_unique<State>()) {
  state_->root = std::move(root);
  State& state = *state_;
  // Lets one kept connection carry many requests, so that httplib's own limit does not split a
  // test's requests over several connections.
  state.server.set_keep_alive_max_count(1000);
  // Without it small answers on a kept connection wait for the peer's delayed acknowledgement.
  state.server.set_tcp_nodelay(true);
  // With an idle interval the accept loop waits in poll() with a time-out and looks at its
  // socket again regularly, so stop() cannot be missed by a loop already blocked in accept().
  state.server.set_idle_interval(0, 50'000);
  state.server.Get(".*", [&state](const httplib::Request& request, httplib::Response& response) {
    state.handle(request, response);
  });
  // Both failures throw before the thread is started, so there is none to join.
  if (port) {
    if (!state.server.bind_to_port("127.0.0.1", *port)) {
      throw std::runtime_error("the mirror cannot listen on port " + std::to_string(*port));
    }
    state.port = *port;
  } else {
    state.port = state.server.bind_to_any_port("127.0.0.1");
    if (state.port <= 0) throw std::runtime_error("the mirror found no free port");
  }
  state.thread = std::thread([&state] {
    state.server.listen_after_bind();
    state.finished = true;
  });
  // stop() does nothing before the accept loop runs; a server destroyed at once would
  // otherwise keep its thread listening forever.
  while (!state.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

MirrorServer::~MirrorServer() {
  {
    // Set under the mutex so that a handler about to sleep in wait cannot miss it. Sleeping
    // handlers must end first, because the accept loop returns only after httplib's workers are
    // done.
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->stop_signal.notify_all();
  // stop() closes the listening socket; should the loop have read the socket just before
  // that, it is stopped again until it has really ended.
  while (!state_->finished) {
    state_->server.stop();
    // Gives the loop up to about 200 ms to end before stop() is called again.
    for (int i = 0; i < 20 && !state_->finished; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (state_->thread.joinable()) state_->thread.join();
}

std::filesystem::path MirrorServer::default_root() {
  return std::filesystem::path(STIMMWAAGE_TEST_DATA_DIR) / "mirror";
}

std::string MirrorServer::base_url() const { return "http://127.0.0.1:" + std::to_string(state_->port); }
// The path must bring its own leading slash.
std::string MirrorServer::url(std::string_view path) const { return base_url() + std::string(path); }
int MirrorServer::port() const { return state_->port; }

// The path is compared exactly, so "/umfragen" and "/umfragen/" are set separately. As with the
// other setters, the setting stays until it is replaced or reset.
void MirrorServer::set_charset(const std::string& path, const std::string& charset) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].charset = charset;
}

// Without times the status stays for good; calling it again starts a new count.
void MirrorServer::fail_with(const std::string& path, int status, std::optional<int> times) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].status = status;
  state_->behaviours[path].status_times = times;
}

void MirrorServer::delay(const std::string& path, std::chrono::milliseconds before_answer) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].delay = before_answer;
}

void MirrorServer::trickle(const std::string& path, std::chrono::milliseconds per_byte) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].trickle = per_byte;
}

void MirrorServer::redirect(const std::string& path, const std::string& target, int status) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].redirect = std::make_pair(target, status);
}

void MirrorServer::drop_connection(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].drop = true;
}

void MirrorServer::gzip(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].gzip = true;
}

void MirrorServer::set_cookie(const std::string& path, const std::string& cookie) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].cookie = cookie;
}

// Replaces the page with filler, so the path needs no file, and charset, gzip and trickle have no
// effect.
void MirrorServer::oversize(const std::string& path, std::size_t bytes) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].oversize = bytes;
}

void MirrorServer::lie_about_length(const std::string& path, long difference) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].length_lie = difference;
}

// Counts from this call over all paths: after stop_after(2) two requests are answered and later
// ones are hung up on, though the server keeps listening. No value lifts the limit.
void MirrorServer::stop_after(std::optional<int> requests) {
  std::lock_guard lock(state_->mutex);
  state_->requests_until_stop = requests;
}

void MirrorServer::serve(const std::string& path, std::string body, std::string content_type) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours[path].served = std::make_pair(std::move(body), std::move(content_type));
}

// Forgets the settings of this path only; the log and the limit of stop_after stay.
void MirrorServer::reset(const std::string& path) {
  std::lock_guard lock(state_->mutex);
  state_->behaviours.erase(path);
}

// Returns a copy, so the caller can go through it while the server keeps logging.
std::vector<MirrorRequest> MirrorServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

int MirrorServer::request_count(std::string_view path) const {
  std::lock_guard lock(state_->mutex);
  int count = 0;
  for (const MirrorRequest& request : state_->log) count += request.path == path ? 1 : 0;
  return count;
}

// Requests on one kept connection come from the same client port, so the distinct ports in the log
// are counted.
std::size_t MirrorServer::connection_count() const {
  std::lock_guard lock(state_->mutex);
  std::set<int> ports;
  for (const MirrorRequest& request : state_->log) ports.insert(request.client_port);
  return ports.size();
}

}  // namespace stimmwaage::testing
