#pragma once

#include <optional>
#include <string>

#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The one-line German label of a publish log entry, "Letzte Veröffentlichung: {published_at} |
// {status} | {target}", with " | Fehler: {error}" after it when the entry has an error text.
// Without an entry the newest of the log is used; with none at all "... noch keine".
std::string format_publish_label(const RuntimePaths& paths, const std::optional<support::Json>& entry = std::nullopt);

// The same label as the main window shows it: the time in local time ("21.12.2026, 05:19 Uhr")
// and the status in words. The stored form above stays for the command line.
std::string format_publish_label_for_display(const RuntimePaths& paths,
                                             const std::optional<support::Json>& entry = std::nullopt);

}  // namespace stimmwaage::cache
