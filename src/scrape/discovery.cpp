/*
 * Fetches pages with retries and crawls a site breadth-first, one page at a time. Both fetch
 * functions go through one retry loop and differ only in what they keep of the response. The crawl
 * takes addresses from a queue, skips those seen or not relevant, and queues the links of each
 * page it could fetch. Request errors that outlast the retries are recorded, and the crawl goes
 * on.
 */
#include "scrape/discovery.hpp"

#include <deque>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "scrape/pages.hpp"
#include "support/body_decoding.hpp"
#include "support/digest.hpp"
#include "support/html_document.hpp"
#include "support/url.hpp"

namespace stimmwaage::scrape {
namespace {

std::string decoded_text(const support::HttpResponse& response) {
  return support::decode_body(response.body, response.content_type);
}

// Links of the page that the crawl may follow, resolved against the address requested.
std::vector<std::string> relevant_links(const std::string& html, const std::string& page_url,
                                        const support::SiteAddress& site) {
  std::vector<std::string> links;
  const support::HtmlDocument document = support::HtmlDocument::parse(html);
  for (const support::HtmlElement& anchor : document.elements_by_tag("a")) {
    const std::optional<std::string> href = anchor.attribute("href");
    if (!href) continue;
    std::optional<std::string> target = support::resolve_link(page_url, *href);
    if (target && is_relevant_url(*target, site)) links.push_back(std::move(*target));
  }
  return links;
}

// The response, made into what the caller keeps, after as many attempts as it takes.
template <typename Kept>
auto fetched(support::HttpClient& client, const std::string& url, support::Clock& clock, const Kept& keep) {
  // The loop has no end condition: it ends by returning or by rethrowing. keep runs inside the
  // try, so a RequestError from it would also be retried.
  for (int attempt = 1;; ++attempt) {
    try {
      return keep(client.get(url));
    } catch (const support::RequestError&) {
      // Rethrowing here means there is no wait after the last attempt.
      if (attempt == FETCH_ATTEMPTS) throw;
    }
    clock.sleep_for(RETRY_WAIT_STEP * attempt);
  }
}

}  // namespace

// Only the text: the digest of the served bytes is for the stored copies of the run's fetches.
std::string fetch(support::HttpClient& client, const std::string& url, support::Clock& clock) {
  return fetched(client, url, clock, [](const support::HttpResponse& response) { return decoded_text(response); });
}

FetchedPage fetch_page(support::HttpClient& client, const std::string& url, support::Clock& clock) {
  return fetched(client, url, clock, [](const support::HttpResponse& response) {
    return FetchedPage{decoded_text(response), support::sha256_bytes(response.body)};
  });
}

DiscoveredPages discover_pages(support::HttpClient& client, support::Clock& clock, const support::SiteAddress& site,
                               const DiscoveryProgress& progress) {
  return discover_pages(client, clock, site, start_urls(site), progress);
}

DiscoveredPages discover_pages(support::HttpClient& client, support::Clock& clock, const support::SiteAddress& site,
                               std::span<const std::string> start_urls, const DiscoveryProgress& progress) {
  DiscoveredPages found;
  std::unordered_set<std::string> seen;
  std::deque<std::string> queue(start_urls.begin(), start_urls.end());
  while (!queue.empty()) {
    // The fragment goes before the check, so page#a and page#b count as one page.
    const std::string url = support::drop_fragment(queue.front());
    queue.pop_front();
    // An address can be queued several times before its first fetch, so it is checked again here.
    // The relevance test also covers the start addresses, which did not pass through
    // relevant_links.
    if (seen.contains(url) || !is_relevant_url(url, site)) continue;
    // Marked before the fetch, so a page that fails is not tried again when another page links to
    // it.
    seen.insert(url);

    std::string html;
    try {
      html = fetch(client, url, clock);
    } catch (const support::RequestError& error) {
      found.failures.push_back({url, error.what()});
      continue;
    }
    found.urls.push_back(url);
    for (std::string& link : relevant_links(html, url, site)) {
      if (!seen.contains(link)) queue.push_back(std::move(link));
    }
    if (progress) progress(found.urls.size());
    // Not reached for a failed page, which has already waited between its attempts.
    clock.sleep_for(DISCOVERY_PAUSE);
  }
  return found;
}

}  // namespace stimmwaage::scrape
