#pragma once

#include <string>

#include "cache/monitor/catalogue.hpp"
#include "support/http_client.hpp"

namespace stimmwaage::cache {

// The HTML text of an official page (of its row, url and raw_path): from its cache file when
// there is one, without a request; otherwise fetched through the client and, once decoded,
// cached as UTF-8. Line ends of a cached file read as LF. An empty text when the page can be
// neither read nor fetched (connection, time-out, error status, the cache not writable); a
// failed fetch leaves no cache file, so the page is asked for again next time.
std::string read_or_fetch_official_html(const OfficialPageRow& page, support::HttpClient& client);

// The page's cached copy read as above; an empty text when there is none. Makes no request.
std::string read_cached_official_html(const OfficialPageRow& page);

}  // namespace stimmwaage::cache
