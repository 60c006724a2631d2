#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// A request that did not give a usable answer: a transport failure (connection, time-out,
// refused redirect) or an HTTP status of 400 or above. The text names the cause and the
// address, for example "HTTP 503 for https://www.stimmwaage.example/umfragen/".
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpResponse {
  long status = 0;
  std::string body;                         // the bytes as sent, transfer compression undone
  std::optional<std::string> content_type;  // the Content-Type header of the final answer
  std::string effective_url;                // the address answered last, after redirects
};

// One client per run: it keeps its connections open between requests and its cookies in
// memory. Not for use by several threads at once.
class HttpClient {
 public:
  static constexpr std::chrono::milliseconds DEFAULT_CONNECT_TIMEOUT{30'000};
  // A transfer is abandoned when it moves less than one byte per second for this long;
  // there is deliberately no limit on the whole transfer.
  static constexpr std::chrono::seconds DEFAULT_LOW_SPEED_TIME{30};
  static constexpr long MAX_REDIRECTS = 10;

  explicit HttpClient(std::string user_agent,
                      std::chrono::milliseconds connect_timeout = DEFAULT_CONNECT_TIMEOUT,
                      std::chrono::seconds low_speed_time = DEFAULT_LOW_SPEED_TIME);
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET with redirects followed. Throws RequestError on a transport failure or a status
  // of 400 or above.
  HttpResponse get(const std::string& url);

  const std::string& user_agent() const;

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace stimmwaage::support
