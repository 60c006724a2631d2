#pragma once

#include <string>
#include <string_view>

#include "cache/monitor/change_entry.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The change log keeps this many entries, the newest by detection time.
inline constexpr std::size_t CHANGE_LOG_LIMIT = 500;

// Adds the entries to the change log: all entries newest first by "detected_at", equal times
// in the order they arrived, cut to the newest 500. An empty list leaves the file untouched.
// The entries already in the file are kept exactly as they are stored.
void append_change_log(const RuntimePaths& paths, const ChangeEntries& entries);
// The change log object that appending the entries would write (entries may be empty).
support::Json change_log_with(const RuntimePaths& paths, const ChangeEntries& entries);

// The change entries this module writes itself; the data-change entries come from the diff.
// A page is named by its title, or by its address when the title is empty.
ChangeEntry baseline_entry(std::string_view detected_at, std::size_t page_count);
ChangeEntry page_changed_entry(std::string_view detected_at, const ManifestPage& page, std::string_view old_hash,
                               std::string_view new_hash);
ChangeEntry fetch_error_entry(std::string_view detected_at, const ManifestPage& page, std::string_view error);

}  // namespace stimmwaage::cache
