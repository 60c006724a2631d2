#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

inline constexpr std::string_view CHANGE_FEED_FILE = "feed.xml";
inline constexpr std::size_t CHANGE_FEED_LIMIT = 100;

// The Atom 1.0 feed of the data changes in the change log (new polls, changed values, flipped
// majorities, the summary of a large change), newest first, at most 100 entries. Each entry's
// id is derived from the entry itself, so it stays the same from one export to the next.
// site_url is the public site's address (ending in "/"); the feed links to it.
std::string change_feed_text(const support::Json& change_log, std::string_view site_url);

// Writes feed.xml, linking to the public site's address, into the site folder.
void write_change_feed(const RuntimePaths& paths, const support::Json& change_log, std::string_view site_url);

}  // namespace stimmwaage::cache
