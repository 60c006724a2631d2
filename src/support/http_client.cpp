#include "support/http_client.hpp"

#include <array>
#include <utility>

#include <curl/curl.h>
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

size_t append_to_string(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

template <typename T>
void set_option(CURL* curl, CURLoption option, T value) {
  const CURLcode code = curl_easy_setopt(curl, option, value);
  if (code != CURLE_OK) {
    throw std::runtime_error(fmt::format("libcurl option {} rejected: {}", static_cast<int>(option),
                                         curl_easy_strerror(code)));
  }
}

std::optional<std::string> info_text(CURL* curl, CURLINFO info) {
  char* text = nullptr;
  if (curl_easy_getinfo(curl, info, &text) != CURLE_OK || text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

struct HttpClient::Handle {
  std::string user_agent;
  EasyHandle curl;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  std::string body;
};

HttpClient::HttpClient(std::string user_agent, std::chrono::milliseconds connect_timeout,
                       std::chrono::seconds low_speed_time)
    : handle_(std::make_unique<Handle>()) {
  ensure_curl_global();
  handle_->user_agent = std::move(user_agent);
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
  set_option(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  set_option(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  set_option(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(low_speed_time.count()));
  set_option(curl, CURLOPT_ERRORBUFFER, handle_->error_buffer.data());
  set_option(curl, CURLOPT_WRITEFUNCTION, &append_to_string);
  set_option(curl, CURLOPT_WRITEDATA, static_cast<void*>(&handle_->body));
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

const std::string& HttpClient::user_agent() const { return handle_->user_agent; }

HttpResponse HttpClient::get(const std::string& url) {
  CURL* curl = handle_->curl.get();
  handle_->body.clear();
  handle_->error_buffer[0] = '\0';
  set_option(curl, CURLOPT_HTTPGET, 1L);
  set_option(curl, CURLOPT_URL, url.c_str());

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    const std::string detail = handle_->error_buffer[0] != '\0' ? handle_->error_buffer.data()
                                                                : curl_easy_strerror(code);
    throw RequestError(fmt::format("{} for {}", detail, url));
  }

  HttpResponse response;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  if (response.status >= 400) {
    throw RequestError(fmt::format("HTTP {} for {}", response.status, url));
  }
  response.body = std::move(handle_->body);
  handle_->body = std::string();
  response.content_type = info_text(curl, CURLINFO_CONTENT_TYPE);
  response.effective_url = info_text(curl, CURLINFO_EFFECTIVE_URL).value_or(url);
  return response;
}

}  // namespace stimmwaage::support
