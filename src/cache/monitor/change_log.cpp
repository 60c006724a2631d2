/*
 * Builds change entries and merges them into the stored change log. Stored entries stay raw JSON
 * while new ones are converted to it, then both are sorted and cut together. Building the merged
 * object is separate from writing it, so a caller can put the complete log into a larger commit.
 * Reading and writing are two steps, so a write in between by someone else would be lost.
 */
#include "cache/monitor/change_log.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "cache/store/json_members.hpp"
#include "cache/store/json_store.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

// The title of a page entry: its title, or its address when the title is empty.
std::string page_title(const ManifestPage& page) {
  const std::string title = page.title.value_or("");
  return title.empty() ? page.url : title;
}

ChangeEntry page_entry(std::string_view detected_at, std::string_view type, const ManifestPage& page) {
  ChangeEntry entry;
  entry.detected_at = detected_at;
  entry.type = type;
  entry.title = page_title(page);
  entry.url = page.url;
  return entry;
}

}  // namespace

void append_change_log(const RuntimePaths& paths, const ChangeEntries& entries) {
  if (entries.empty()) return;
  write_json(paths.change_log_path, change_log_with(paths, entries));
}

Json change_log_with(const RuntimePaths& paths, const ChangeEntries& entries) {
  const Json log = read_json(paths.change_log_path, Json::object());
  std::vector<Json> all;
  // A log that is no object, or whose "entries" is no array, counts as empty, and the new entries
  // start a fresh list.
  if (log.is_object()) {
    const auto existing = log.find("entries");
    if (existing != log.end() && existing->is_array()) all.assign(existing->begin(), existing->end());
  }
  for (const ChangeEntry& entry : entries) all.push_back(to_json(entry));
  // The times are compared as text, which matches time order only while every writer uses the same
  // fixed-width format. Stability keeps a summary entry ahead of the changes listed after it, as
  // they share one time.
  std::stable_sort(all.begin(), all.end(), [](const Json& a, const Json& b) {
    return text_member(a, "detected_at") > text_member(b, "detected_at");
  });
  // This must follow the sort, so that the oldest entries go: 498 stored and 5 new make 503, and
  // the last 3 drop out.
  if (all.size() > CHANGE_LOG_LIMIT) all.resize(CHANGE_LOG_LIMIT);
  Json updated = Json::object();
  updated["updated_at"] = support::utc_now();
  updated["entries"] = std::move(all);
  return updated;
}

ChangeEntry baseline_entry(std::string_view detected_at, std::size_t page_count) {
  ChangeEntry entry;
  entry.detected_at = detected_at;
  entry.type = "baseline";
  entry.title = "Cache-Basis erzeugt";
  entry.details = fmt::format("{} Datenseiten im Manifest", page_count);
  return entry;
}

ChangeEntry page_changed_entry(std::string_view detected_at, const ManifestPage& page, std::string_view old_hash,
                               std::string_view new_hash) {
  ChangeEntry entry = page_entry(detected_at, "page_changed", page);
  entry.old_hash = old_hash;
  entry.new_hash = new_hash;
  entry.details = "HTML-Inhalt geändert";
  return entry;
}

ChangeEntry fetch_error_entry(std::string_view detected_at, const ManifestPage& page, std::string_view error) {
  ChangeEntry entry = page_entry(detected_at, "fetch_error", page);
  entry.details = error;
  return entry;
}

}  // namespace stimmwaage::cache
