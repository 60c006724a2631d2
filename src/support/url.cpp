/*
 * Resolves links and splits addresses. resolve_link first cleans the href and reads its scheme;
 * foreign schemes and references to the page itself are answered by string work alone, and just
 * the rest goes to libcurl. url_path uses no libcurl and accepts any text.
 */
#include "support/url.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace stimmwaage::support {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Text handed out by curl_url_get belongs to the caller and must be released with curl_free.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Without the cast, bytes from 0x80 up would be negative where char is signed and would be
// stripped as spaces.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string clean_href(std::string_view href) {
  while (!href.empty() && is_c0_or_space(href.front())) href.remove_prefix(1);
  while (!href.empty() && is_c0_or_space(href.back())) href.remove_suffix(1);
  std::string cleaned;
  cleaned.reserve(href.size());
  for (const char c : href) {
    if (c != '\t' && c != '\r' && c != '\n') cleaned.push_back(c);
  }
  return cleaned;
}

// The scheme of an absolute reference (RFC 3986: a letter, then letters, digits, "+", "-"
// or ".", then ":"), lower-cased; no value for a relative reference.
std::optional<std::string> scheme_of(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(reference.front()))) return std::nullopt;
  std::string scheme;
  // A character outside the scheme set before the colon makes the reference relative: "a/b:c"
  // fails at the slash.
  for (const char c : reference.substr(0, colon)) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme.push_back(static_cast<char>(std::tolower(u)));
  }
  return scheme;
}

std::optional<std::string> resolve_with_curl(std::string_view base_url, const std::string& href) {
  UrlHandle url(curl_url());
  if (!url) return std::nullopt;
  const std::string base(base_url);
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Spaces and non-ASCII bytes in an href are percent-encoded, as a browser would send them.
  if (curl_url_set(url.get(), CURLUPART_URL, href.c_str(), CURLU_URLENCODE) != CURLUE_OK) {
    return std::nullopt;
  }
  // Passing a null pointer removes the part from the handle.
  curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  // The temporary CurlText lives until the end of the statement, so the string is copied before
  // the buffer is freed.
  return std::string(CurlText(text).get());
}

}  // namespace

std::optional<std::string> resolve_link(std::string_view base_url, std::string_view href) {
  const std::string cleaned = clean_href(href);
  const std::optional<std::string> scheme = scheme_of(cleaned);
  if (scheme && *scheme != "http" && *scheme != "https") return drop_fragment(cleaned);
  // A reference that is empty or only a fragment names the page itself.
  if (cleaned.empty() || cleaned.front() == '#') return drop_fragment(base_url);
  return resolve_with_curl(drop_fragment(base_url), cleaned);
}

std::string drop_fragment(std::string_view url) {
  // Without a "#", find gives npos and substr keeps the whole text.
  return std::string(url.substr(0, url.find('#')));
}

std::string url_path(std::string_view url) {
  // Query and fragment go first, so a colon or slash inside them cannot be taken for part of the
  // scheme or path.
  std::string_view rest = url.substr(0, url.find_first_of("?#"));
  // A colon ends a scheme only if no slash precedes it: "mailto:x" leaves "x", but "a/b:c" stays
  // whole.
  const std::size_t scheme_end = rest.find(':');
  if (scheme_end != std::string_view::npos && scheme_end > 0 &&
      rest.substr(0, scheme_end).find('/') == std::string_view::npos) {
    rest.remove_prefix(scheme_end + 1);
  }
  if (rest.starts_with("//")) {
    // The search starts behind the "//": in "//host/a" it finds the slash at 6 and returns "/a".
    const std::size_t path_start = rest.find('/', 2);
    return path_start == std::string_view::npos ? std::string() : std::string(rest.substr(path_start));
  }
  return std::string(rest);
}

}  // namespace stimmwaage::support
