#pragma once

#include <chrono>
#include <cstddef>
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

// What one request may cost at most. A server that answers slowly, endlessly or with more
// than it announced ends the request with a RequestError instead of holding the run or its
// memory.
struct HttpLimits {
  std::chrono::milliseconds connect_timeout{30'000};
  // A transfer is abandoned when it moves less than one byte per second for this long.
  std::chrono::seconds low_speed_time{30};
  // The whole request, redirects included, from the first connect to the last byte.
  std::chrono::milliseconds deadline{60'000};
  // The largest body taken (after transfer compression is undone); the largest page of the
  // polling site is under 2 MB.
  std::size_t max_body_bytes = std::size_t{32} << 20;

  // The defaults, with the deadline taken from STIMMWAAGE_HTTP_DEADLINE_SECONDS when that
  // holds a positive number (tests and slow links set it).
  static HttpLimits from_environment();
};

// One client per run: it keeps its connections open between requests and its cookies in
// memory. Not for use by several threads at once.
class HttpClient {
 public:
  static constexpr long MAX_REDIRECTS = 10;

  explicit HttpClient(std::string user_agent, HttpLimits limits = HttpLimits::from_environment());
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET with redirects followed. Throws RequestError on a transport failure, a status of 400
  // or above, a passed deadline, a body over the cap and a body that is shorter or longer
  // than its Content-Length.
  HttpResponse get(const std::string& url);

  const std::string& user_agent() const;

 private:
  // The RequestError text for a failed transfer, naming the limit that ended it.
  std::string failure_text(int code) const;

  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace stimmwaage::support
