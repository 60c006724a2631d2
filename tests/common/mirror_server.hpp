#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stimmwaage::testing {

// One request as the server saw it.
struct MirrorRequest {
  std::string path;
  std::string user_agent;
  std::string cookie;           // the Cookie header, empty when none was sent
  std::string accept_encoding;
  int client_port = 0;          // tells connections apart: one port per connection
};

// Serves a folder as the polling site on 127.0.0.1, on a free port unless one is given,
// from its own thread; stops in the destructor. A folder address ("/umfragen/") answers
// with the folder's index.htm. Files are sent as text/html without a charset unless
// set_charset says otherwise. The switches below change how single paths are answered;
// every method is safe to call while requests are running.
class MirrorServer {
 public:
  explicit MirrorServer(std::filesystem::path root = default_root(), std::optional<int> port = std::nullopt);
  ~MirrorServer();
  MirrorServer(const MirrorServer&) = delete;
  MirrorServer& operator=(const MirrorServer&) = delete;

  // tests/data/mirror in the source tree.
  static std::filesystem::path default_root();

  std::string base_url() const;                  // http://127.0.0.1:PORT
  std::string url(std::string_view path) const;  // base_url() + path
  int port() const;

  void set_charset(const std::string& path, const std::string& charset);
  // Answers with the status (and a short text body); with times, only the first times
  // requests get it and later ones are served normally.
  void fail_with(const std::string& path, int status, std::optional<int> times = std::nullopt);
  // Waits this long before answering at all.
  void delay(const std::string& path, std::chrono::milliseconds before_answer);
  // Sends the headers at once and then the body one byte per interval.
  void trickle(const std::string& path, std::chrono::milliseconds per_byte);
  void redirect(const std::string& path, const std::string& target, int status = 302);
  // Closes the connection without sending any answer.
  void drop_connection(const std::string& path);
  // Sends the body gzip-compressed with Content-Encoding: gzip.
  void gzip(const std::string& path);
  void set_cookie(const std::string& path, const std::string& cookie);
  // Sends this many filler bytes in chunks, without announcing a length.
  void oversize(const std::string& path, std::size_t bytes);
  // Announces a Content-Length that is off by this many bytes: more than the body (the
  // connection then closes early) or, when negative, fewer (the rest is sent all the same).
  void lie_about_length(const std::string& path, long difference);
  // Answers this many more requests (on every path) normally, then hangs up on every later
  // one without an answer, as a server that went away; no value serves normally again.
  void stop_after(std::optional<int> requests);
  // Answers the path with these bytes instead of a file.
  void serve(const std::string& path, std::string body, std::string content_type = "text/html");
  // Forgets every switch and served body of the path.
  void reset(const std::string& path);

  std::vector<MirrorRequest> requests() const;
  int request_count(std::string_view path) const;
  // The number of different connections that requests arrived on.
  std::size_t connection_count() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace stimmwaage::testing
