#pragma once

#include <string_view>

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The status messages the program writes besides the counts of a check.
inline constexpr std::string_view STATUS_READY = "Bereit";
inline constexpr std::string_view STATUS_ACKNOWLEDGED = "Änderungen quittiert";

// Replaces "status.json" in the cache folder and its copy in the site's data folder (same
// bytes, same modification time), and returns what was written. Extra members (an object)
// follow the fixed ones and replace a member of the same name. Writes from several threads
// (a check and an acknowledgement) never interleave: the later complete write wins in both files.
support::Json write_status(const RuntimePaths& paths, std::string_view message, bool alert = false,
                           const support::Json& extra = support::Json::object());

}  // namespace stimmwaage::cache
