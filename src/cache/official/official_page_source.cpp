#include "cache/official/official_page_source.hpp"

#include <filesystem>

#include "support/atomic_file.hpp"
#include "support/page_decoding.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;

// The fetched page's text; no value when the request fails or the cache cannot take it.
std::optional<std::string> fetch_and_cache(const std::string& url, const fs::path& cache_file,
                                           support::HttpClient& client) {
  try {
    const support::HttpResponse response = client.get(url);
    std::string text = support::decode_fetched_page(response.body, response.content_type);
    // The bytes as served, as the change check stores them, so that its first comparison
    // with this copy finds it unchanged. Written whole or not at all: a failed write leaves
    // no file to be mistaken for the page.
    support::write_file_atomically(cache_file, response.body);
    return text;
  } catch (const std::runtime_error&) {
    // A request error, and every failure to create or write the file.
    return std::nullopt;
  }
}

}  // namespace

std::string read_cached_official_html(const OfficialPageRow& page) {
  const fs::path cache_file = page.raw_path;
  if (cache_file.empty() || !fs::exists(cache_file)) return {};
  // The change check stores each answer's bytes as they came, in whatever charset the page
  // is written; a fetch stores them as served too. Both must read the same.
  return support::with_lf_line_ends(support::decode_page_file(support::read_file(cache_file)));
}

std::string read_or_fetch_official_html(const OfficialPageRow& page, support::HttpClient& client) {
  const fs::path cache_file = page.raw_path;
  if (!cache_file.empty() && fs::exists(cache_file)) return read_cached_official_html(page);
  if (page.url.empty() || cache_file.empty()) return {};
  return fetch_and_cache(page.url, cache_file, client).value_or(std::string());
}

}  // namespace stimmwaage::cache
