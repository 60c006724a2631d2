#pragma once

#include <string>
#include <string_view>

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The change log keeps this many entries, the newest by detection time.
inline constexpr std::size_t CHANGE_LOG_LIMIT = 500;

// Adds the entries (an array of change entries) to the change log: all entries newest first
// by "detected_at", equal times in the order they arrived, cut to the newest 500. An empty
// list leaves the file untouched.
void append_change_log(const RuntimePaths& paths, const support::Json& entries);
// The change log object that appending the entries would write (entries may be empty).
support::Json change_log_with(const RuntimePaths& paths, const support::Json& entries);

// The change entries this module writes itself; the data-change entries come from the diff.
support::Json baseline_entry(std::string_view detected_at, std::size_t page_count);
support::Json page_changed_entry(std::string_view detected_at, const support::Json& page,
                                 std::string_view old_hash, std::string_view new_hash);
support::Json fetch_error_entry(std::string_view detected_at, const support::Json& page, std::string_view error);

}  // namespace stimmwaage::cache
