#pragma once

#include <string_view>

namespace stimmwaage::cache {

// Sent with every request of the change check and of the official results build, so that the
// polling site can tell the monitor's few fetches apart from the scraper's crawl.
inline constexpr std::string_view MONITOR_USER_AGENT = "StimmwaageMonitor/1.0 (+local cache)";

}  // namespace stimmwaage::cache
