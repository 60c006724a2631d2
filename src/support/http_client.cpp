#include "support/http_client.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include <curl/curl.h>
#include <sys/socket.h>
#include <fmt/format.h>

namespace stimmwaage::support {
namespace {

// curl_global_init is not thread-safe on every platform; a function-local static runs it
// exactly once, whichever thread creates the first client.
class CurlGlobal {
 public:
  CurlGlobal() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  }
  ~CurlGlobal() { curl_global_cleanup(); }
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};

void ensure_curl_global() {
  static const CurlGlobal global;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// The body as it arrives, stopped at the cap.
struct BodySink {
  std::string bytes;
  std::size_t cap = 0;
  bool over_cap = false;
};

size_t append_to_body(char* data, size_t size, size_t count, void* target) {
  auto& sink = *static_cast<BodySink*>(target);
  const std::size_t length = size * count;
  if (length > sink.cap - std::min(sink.cap, sink.bytes.size())) {
    sink.over_cap = true;
    return 0;  // curl ends the transfer with a write error
  }
  sink.bytes.append(data, length);
  return length;
}

// libcurl stops reading at the announced length and only says so in its informational
// text when more bytes came: that text is the one sign of a body longer than announced.
int watch_for_excess(CURL*, curl_infotype type, char* data, size_t size, void* flag) {
  constexpr std::string_view EXCESS = "Excess found";
  if (type == CURLINFO_TEXT && std::string_view(data, size).starts_with(EXCESS)) *static_cast<bool*>(flag) = true;
  return 0;
}

std::optional<std::string> info_text(CURL* curl, CURLINFO info) {
  char* text = nullptr;
  if (curl_easy_getinfo(curl, info, &text) != CURLE_OK || text == nullptr) return std::nullopt;
  return std::string(text);
}

// libcurl reads no further than the announced length once the headers are in, so bytes that
// came after it wait unread on the connection. They are looked at without taking them, and
// the connection is shut so that no later request takes them for the start of its answer.
// Only on plain connections: on an encrypted one, bytes waiting may be records of the
// encryption layer itself.
bool surplus_bytes_waiting(CURL* curl) {
  const std::optional<std::string> scheme = info_text(curl, CURLINFO_SCHEME);
  if (!scheme || (*scheme != "http" && *scheme != "HTTP")) return false;
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) return false;
  char byte = 0;
  if (::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 1) return false;
  ::shutdown(socket, SHUT_RDWR);
  return true;
}

std::optional<double> positive_seconds(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value > 0) || value > 86400) return std::nullopt;
  return value;
}

std::string seconds_text(std::chrono::milliseconds duration) {
  return fmt::format("{:g} s", static_cast<double>(duration.count()) / 1000.0);
}

template <typename T>
void set_option(CURL* curl, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(curl, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(fmt::format("libcurl option {} rejected: {}", static_cast<int>(option),
                                         curl_easy_strerror(code)));
  }
}


}  // namespace

HttpLimits HttpLimits::from_environment() {
  HttpLimits limits;
  if (const auto seconds = positive_seconds(std::getenv("STIMMWAAGE_HTTP_DEADLINE_SECONDS"))) {
    limits.deadline = std::chrono::milliseconds(static_cast<long long>(*seconds * 1000.0));
  }
  return limits;
}

struct HttpClient::Handle {
  std::string user_agent;
  HttpLimits limits;
  EasyHandle curl;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  BodySink body;
  bool excess = false;
};

HttpClient::HttpClient(std::string user_agent, HttpLimits limits) : handle_(std::make_unique<Handle>()) {
  ensure_curl_global();
  handle_->user_agent = std::move(user_agent);
  handle_->limits = limits;
  handle_->body.cap = limits.max_body_bytes;
  handle_->curl.reset(curl_easy_init());
  CURL* curl = handle_->curl.get();
  if (curl == nullptr) throw std::runtime_error("libcurl could not create a transfer handle");

  set_option(curl, CURLOPT_NOSIGNAL, 1L);
  set_option(curl, CURLOPT_USERAGENT, handle_->user_agent.c_str());
  set_option(curl, CURLOPT_COOKIEFILE, "");  // cookie engine on, cookies kept in memory only
  set_option(curl, CURLOPT_ACCEPT_ENCODING, "");
  set_option(curl, CURLOPT_FOLLOWLOCATION, 1L);
  set_option(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  // A redirect must never lead the client to a local file or another protocol.
  set_option(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  set_option(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set_option(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  set_option(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set_option(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  set_option(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadline.count()));
  // An announced length over the cap is refused before any of the body is read.
  set_option(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  set_option(curl, CURLOPT_ERRORBUFFER, handle_->error_buffer.data());
  set_option(curl, CURLOPT_WRITEFUNCTION, &append_to_body);
  set_option(curl, CURLOPT_WRITEDATA, static_cast<void*>(&handle_->body));
  set_option(curl, CURLOPT_DEBUGFUNCTION, &watch_for_excess);
  set_option(curl, CURLOPT_DEBUGDATA, static_cast<void*>(&handle_->excess));
  set_option(curl, CURLOPT_VERBOSE, 1L);
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const std::string& HttpClient::user_agent() const { return handle_->user_agent; }

std::string HttpClient::failure_text(int code) const {
  const HttpLimits& limits = handle_->limits;
  const std::string detail = handle_->error_buffer[0] != '\0' ? handle_->error_buffer.data()
                                                              : curl_easy_strerror(static_cast<CURLcode>(code));
  CURL* curl = handle_->curl.get();
  curl_off_t announced = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  switch (code) {
    case CURLE_WRITE_ERROR:
      if (!handle_->body.over_cap) break;
      [[fallthrough]];
    case CURLE_FILESIZE_EXCEEDED:
      return fmt::format("answer larger than the limit of {} bytes", limits.max_body_bytes);
    case CURLE_PARTIAL_FILE:
      if (announced < 0) break;
      return fmt::format("answer shorter than its Content-Length ({} of {} bytes)", handle_->body.bytes.size(),
                         announced);
    case CURLE_OPERATION_TIMEDOUT: {
      double total = 0;
      curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME, &total);
      if (total * 1000.0 + 50 < static_cast<double>(limits.deadline.count())) break;  // the low-speed limit
      return fmt::format("no complete answer within the deadline of {} ({})", seconds_text(limits.deadline),
                         detail);
    }
    default:
      break;
  }
  return detail;
}

HttpResponse HttpClient::get(const std::string& url) {
  CURL* curl = handle_->curl.get();
  handle_->body.bytes.clear();
  handle_->body.over_cap = false;
  handle_->excess = false;
  handle_->error_buffer[0] = '\0';
  set_option(curl, CURLOPT_HTTPGET, 1L);
  set_option(curl, CURLOPT_URL, url.c_str());

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    const std::string text = failure_text(code);
    handle_->body.bytes = std::string();  // a capped body may be large; it is not kept
    throw RequestError(fmt::format("{} for {}", text, url));
  }
  if (handle_->excess || surplus_bytes_waiting(curl)) {
    curl_off_t announced = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    throw RequestError(fmt::format("answer longer than its Content-Length of {} bytes for {}", announced, url));
  }

  HttpResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.status >= 400) {
    throw RequestError(fmt::format("HTTP {} for {}", response.status, url));
  }
  response.body = std::move(handle_->body.bytes);
  handle_->body.bytes = std::string();
  response.content_type = info_text(curl, CURLINFO_CONTENT_TYPE);
  response.effective_url = info_text(curl, CURLINFO_EFFECTIVE_URL).value_or(url);
  return response;
}

}  // namespace stimmwaage::support
