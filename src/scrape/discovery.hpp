#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "support/clock.hpp"
#include "support/http_client.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::scrape {

// An address whose fetch failed, with the text of the last request error.
struct FetchFailure {
  std::string url;
  std::string error;
  bool operator==(const FetchFailure&) const = default;
};

inline constexpr int FETCH_ATTEMPTS = 3;
// The wait after a failed attempt grows with the attempt number: 0.75 s, then 1.5 s.
inline constexpr std::chrono::duration<double> RETRY_WAIT_STEP{0.75};
// The pause after each page discovery fetched, to spare the polling site.
inline constexpr std::chrono::duration<double> DISCOVERY_PAUSE{0.15};

// The page's text, decoded with the detected charset. Retries request errors only, waiting
// through the clock; after the last attempt its error goes to the caller. Any other error
// reaches the caller at once.
std::string fetch(support::HttpClient& client, const std::string& url, support::Clock& clock);

// A page as it was served: its decoded text and the SHA-256 of the response bytes.
struct FetchedPage {
  std::string text;
  std::string response_digest;
};

// fetch, keeping the digest of the bytes the site served.
FetchedPage fetch_page(support::HttpClient& client, const std::string& url, support::Clock& clock);

struct DiscoveredPages {
  std::vector<std::string> urls;  // in discovery order
  std::vector<FetchFailure> failures;
};

// Called after each page discovery fetched, with the number found so far.
using DiscoveryProgress = std::function<void(std::size_t found)>;

// Breadth-first crawl of the site's poll section from its start pages; a page that cannot be
// fetched becomes a failure record and its links are not followed.
DiscoveredPages discover_pages(support::HttpClient& client, support::Clock& clock, const support::SiteAddress& site,
                               const DiscoveryProgress& progress = {});
// The same from other start addresses (still bounded by the relevance rules).
DiscoveredPages discover_pages(support::HttpClient& client, support::Clock& clock, const support::SiteAddress& site,
                               std::span<const std::string> start_urls, const DiscoveryProgress& progress = {});

}  // namespace stimmwaage::scrape
