#include "cache/monitor/page_manifest.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "cache/store/json_members.hpp"
#include "cache/monitor/watched_official_pages.hpp"
#include "cache/store/database.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/row_json.hpp"
#include "cache/store/runtime_files.hpp"
#include "cache/store/settings.hpp"
#include "cache/store/stored_paths.hpp"
#include "scrape/kinds.hpp"
#include "support/digest.hpp"
#include "support/response_digest.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;
using support::Json;

Json poll_page_rows(const RuntimePaths& paths) {
  std::vector<std::string> quoted;
  // The poll pages are watched; index pages and other pages are not.
  for (const scrape::PageKind kind : scrape::POLL_PAGE_KINDS) quoted.push_back(fmt::format("'{}'", scrape::page_kind_name(kind)));
  const std::string sql = fmt::format(
      "SELECT page_id, url, kind, title, raw_path FROM pages WHERE kind IN ({}) ORDER BY page_id",
      fmt::join(quoted, ", "));
  support::Database db = connect_existing(paths);
  Json result = Json::array();
  for (const support::Row& row : rows(db, sql)) result.push_back(row_json(row));
  return result;
}

std::unordered_map<std::string, const Json*> pages_by_url(const Json& manifest) {
  std::unordered_map<std::string, const Json*> index;
  if (!manifest.is_object()) return index;
  const auto pages = manifest.find("pages");
  if (pages == manifest.end() || !pages->is_array()) return index;
  for (const Json& page : *pages) {
    if (page.is_object()) index.emplace(text_member(page, "url"), &page);
  }
  return index;
}

std::optional<fs::path> absolute_raw_path(const RuntimePaths& paths, const Json& row) {
  const std::string raw = text_member(row, "raw_path");
  if (raw.empty()) return std::nullopt;
  return resolve_stored_path(paths, raw);
}

Json previous_or_null(const Json* previous, const char* name) {
  if (previous == nullptr) return nullptr;
  const auto found = previous->find(name);
  return found == previous->end() ? Json(nullptr) : *found;
}

// What the site served for a stored copy: the digest recorded beside a copy that holds the
// decoded text, else (a root from before such records, a copy of the bytes themselves) the
// copy's own digest.
std::optional<std::string> served_digest(const fs::path& stored_copy) {
  if (auto recorded = support::recorded_response_digest(stored_copy)) return recorded;
  return support::sha256_file(stored_copy);
}

Json manifest_entry(const RuntimePaths& paths, const Json& row, const Json* previous) {
  const std::optional<fs::path> raw_path = absolute_raw_path(paths, row);
  const Json previous_enabled = previous_or_null(previous, "enabled");
  const std::string previous_hash = previous != nullptr ? text_member(*previous, "last_hash") : std::string();
  Json entry = Json::object();
  entry["page_id"] = row.value("page_id", Json(nullptr));
  entry["url"] = row.value("url", Json(nullptr));
  entry["kind"] = row.value("kind", Json(nullptr));
  entry["title"] = row.value("title", Json(nullptr));
  entry["enabled"] = previous_enabled.is_boolean() ? previous_enabled.get<bool>() : true;
  entry["raw_path"] = raw_path ? stored_path(paths, *raw_path) : std::string();
  if (!previous_hash.empty()) {
    entry["last_hash"] = previous_hash;
  } else {
    const std::optional<std::string> digest = raw_path ? served_digest(*raw_path) : std::nullopt;
    entry["last_hash"] = digest ? Json(*digest) : Json(nullptr);
  }
  entry["last_checked_at"] = previous_or_null(previous, "last_checked_at");
  entry["last_changed_at"] = previous_or_null(previous, "last_changed_at");
  const Json previous_status = previous_or_null(previous, "last_status");
  entry["last_status"] = previous_status.is_string() ? previous_status : Json(LAST_STATUS_BASELINE);
  return entry;
}

}  // namespace

std::optional<Json> read_manifest(const RuntimePaths& paths) {
  Json manifest = read_json(paths.manifest_path, Json::object());
  if (!manifest.is_object() || manifest.empty()) return std::nullopt;
  return manifest;
}

Json create_manifest(const RuntimePaths& paths) {
  ensure_runtime_files(paths);
  Json manifest = build_manifest(paths, read_json(paths.manifest_path, Json::object()));
  write_json(paths.manifest_path, manifest);
  return manifest;
}

Json build_manifest(const RuntimePaths& paths, const Json& previous) {
  Json rows_collected = poll_page_rows(paths);
  for (Json& row : watched_official_page_rows(paths)) rows_collected.push_back(std::move(row));

  const auto known = pages_by_url(previous);
  Json pages = Json::array();
  for (const Json& row : rows_collected) {
    const auto found = known.find(text_member(row, "url"));
    pages.push_back(manifest_entry(paths, row, found == known.end() ? nullptr : found->second));
  }
  Json manifest = Json::object();
  manifest["generated_at"] = support::utc_now();
  manifest["poll_interval_seconds"] = check_interval_seconds();
  manifest["pages"] = std::move(pages);
  return manifest;
}

}  // namespace stimmwaage::cache
