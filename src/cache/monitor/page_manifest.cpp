/*
 * Combines the pages to watch with the state kept from an earlier manifest, and converts manifests
 * to and from JSON. build_manifest collects the poll pages of the database and the official pages,
 * looks each up by address among the previous pages, and lets manifest_entry join the fresh
 * description with the old state. create_manifest wraps this between reading the stored file and
 * writing the new one. Reading is lenient: a member of the wrong type falls back to a default
 * instead of failing the whole manifest.
 */
#include "cache/monitor/page_manifest.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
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

// The index points into the manifest's own pages, so the manifest must outlive it and its page
// list must not change meanwhile. If an address occurs twice, the first page is kept.
std::unordered_map<std::string, const ManifestPage*> pages_by_url(const std::optional<PageManifest>& manifest) {
  std::unordered_map<std::string, const ManifestPage*> index;
  if (!manifest) return index;
  for (const ManifestPage& page : manifest->pages) index.emplace(page.url, &page);
  return index;
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// An empty text is still a value here; only a missing member or one that is not text gives no
// value.
std::optional<std::string> optional_text(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A page to watch, as the poll database or the catalogue of official pages names it.
struct WatchedPage {
  // Stays empty when the source has no integer id, and is then written as null.
  std::optional<std::int64_t> page_id;
  std::string url;
  std::string kind;
  std::optional<std::string> title;
  std::string raw_path;  // as the database stores it, or absolute; empty without a copy
};

std::vector<WatchedPage> poll_pages(const RuntimePaths& paths) {
  std::vector<std::string> quoted;
  // The poll pages are watched; index pages and other pages are not.
  for (const scrape::PageKind kind : scrape::POLL_PAGE_KINDS) quoted.push_back(fmt::format("'{}'", scrape::page_kind_name(kind)));
  // The kind names come from the program's own constants, so they are put into the SQL text
  // directly: kinds a and b would give IN ('a', 'b'). Ordering by page_id keeps the manifest's
  // page order steady between builds.
  const std::string sql = fmt::format(
      "SELECT page_id, url, kind, title, raw_path FROM pages WHERE kind IN ({}) ORDER BY page_id",
      fmt::join(quoted, ", "));
  support::Database db = connect_existing(paths);
  std::vector<WatchedPage> pages;
  for (const support::Row& row : rows(db, sql)) {
    const Json json = row_json(row);
    WatchedPage page;
    if (const auto id = json.find("page_id"); id != json.end() && id->is_number_integer()) {
      page.page_id = id->get<std::int64_t>();
    }
    page.url = text_member(json, "url");
    page.kind = text_member(json, "kind");
    page.title = optional_text(json, "title");
    page.raw_path = text_member(json, "raw_path");
    pages.push_back(std::move(page));
  }
  return pages;
}

constexpr const char* PAGE_MEMBERS[] = {"page_id", "url",       "kind",            "title",           "enabled",
                                        "raw_path", "last_hash", "last_checked_at", "last_changed_at", "last_status"};
constexpr const char* MANIFEST_MEMBERS[] = {"generated_at", "poll_interval_seconds", "pages"};

// The array length N is deduced from the argument, so a name added to a list needs no count
// changed. From an object with "url" and "note", PAGE_MEMBERS leaves only "note".
template <std::size_t N>
Json members_besides(const Json& object, const char* const (&known)[N]) {
  Json others = Json::object();
  for (const auto& member : object.items()) {
    // A named member rather than a structured binding: clang 14 cannot capture those.
    const std::string& name = member.key();
    // name is a std::string, so this compares the characters and not the pointers.
    if (std::find_if(std::begin(known), std::end(known), [&](const char* own) { return name == own; }) ==
        std::end(known)) {
      others[name] = member.value();
    }
  }
  return others;
}

ManifestPage manifest_page_from_json(const Json& json) {
  ManifestPage page;
  if (const auto id = json.find("page_id"); id != json.end() && id->is_number_integer()) {
    page.page_id = id->get<std::int64_t>();
  }
  page.url = text_member(json, "url");
  page.kind = text_member(json, "kind");
  page.title = optional_text(json, "title");
  const auto enabled = json.find("enabled");
  // A missing member or one of another type leaves the page switched on; even the text "false" in
  // quotes does not switch it off.
  page.enabled = enabled == json.end() || !enabled->is_boolean() || enabled->get<bool>();
  page.raw_path = text_member(json, "raw_path");
  page.last_hash = optional_text(json, "last_hash");
  page.last_checked_at = optional_text(json, "last_checked_at");
  page.last_changed_at = optional_text(json, "last_changed_at");
  // Unlike the digest and the times, the status is never left without a value.
  page.last_status = optional_text(json, "last_status").value_or(LAST_STATUS_BASELINE);
  page.other_members = members_besides(json, PAGE_MEMBERS);
  return page;
}

std::optional<fs::path> absolute_raw_path(const RuntimePaths& paths, const std::string& raw) {
  // An empty text means that there is no stored copy, so it must not be resolved as if it were a
  // path.
  if (raw.empty()) return std::nullopt;
  return resolve_stored_path(paths, raw);
}


// What the site served for a stored copy: the digest recorded beside a copy that holds the
// decoded text, else (a root from before such records, a copy of the bytes themselves) the
// copy's own digest.
std::optional<std::string> served_digest(const fs::path& stored_copy) {
  if (auto recorded = support::recorded_response_digest(stored_copy)) return recorded;
  return support::sha256_file(stored_copy);
}

// The description (id, address, kind, title, path) comes from the watched page, the state from the
// previous entry. Without a previous entry the defaults stand: switched on, no times, status
// "baseline".
ManifestPage manifest_entry(const RuntimePaths& paths, const WatchedPage& watched, const ManifestPage* previous) {
  const std::optional<fs::path> raw_path = absolute_raw_path(paths, watched.raw_path);
  ManifestPage entry;
  entry.page_id = watched.page_id;
  entry.url = watched.url;
  entry.kind = watched.kind;
  entry.title = watched.title;
  // The database may hold a stored or an absolute path; going through the absolute form and back
  // brings both to the stored form.
  entry.raw_path = raw_path ? stored_path(paths, *raw_path) : std::string();
  const std::string previous_hash = previous != nullptr ? previous->last_hash.value_or("") : std::string();
  // A known digest goes before that of the stored copy, so rebuilding the manifest does not
  // replace the state the page was last compared with. The copy is read only when the previous
  // digest is missing or empty; without a copy there is no digest either.
  entry.last_hash = !previous_hash.empty() ? std::optional<std::string>(previous_hash)
                    : raw_path           ? served_digest(*raw_path)
                                         : std::nullopt;
  if (previous != nullptr) {
    entry.enabled = previous->enabled;
    entry.last_checked_at = previous->last_checked_at;
    entry.last_changed_at = previous->last_changed_at;
    entry.last_status = previous->last_status;
  }
  return entry;
}

}  // namespace

Json to_json(const ManifestPage& page) {
  Json json = Json::object();
  json["page_id"] = page.page_id ? Json(*page.page_id) : Json(nullptr);
  json["url"] = page.url;
  json["kind"] = page.kind;
  json["title"] = text_or_null(page.title);
  json["enabled"] = page.enabled;
  json["raw_path"] = page.raw_path;
  json["last_hash"] = text_or_null(page.last_hash);
  json["last_checked_at"] = text_or_null(page.last_checked_at);
  json["last_changed_at"] = text_or_null(page.last_changed_at);
  json["last_status"] = page.last_status;
  // Members that members_besides collected bear none of the names written above, so they land at
  // the end and overwrite nothing.
  for (const auto& [name, value] : page.other_members.items()) json[name] = value;
  return json;
}

Json to_json(const PageManifest& manifest) {
  Json pages = Json::array();
  for (const ManifestPage& page : manifest.pages) pages.push_back(to_json(page));
  Json json = Json::object();
  json["generated_at"] = manifest.generated_at;
  json["poll_interval_seconds"] = manifest.poll_interval_seconds;
  json["pages"] = std::move(pages);
  // As with the pages, what was read from the file as unknown follows the program's own members.
  for (const auto& [name, value] : manifest.other_members.items()) json[name] = value;
  return json;
}

std::optional<PageManifest> manifest_from_json(const Json& json) {
  if (!json.is_object() || json.empty()) return std::nullopt;
  PageManifest manifest;
  manifest.generated_at = text_member(json, "generated_at");
  // Anything but an integer leaves the interval at 0.
  if (const auto interval = json.find("poll_interval_seconds"); interval != json.end() && interval->is_number_integer()) {
    manifest.poll_interval_seconds = interval->get<int>();
  }
  // Without a "pages" array the result is a manifest with no pages, which is not the same as no
  // manifest.
  if (const auto pages = json.find("pages"); pages != json.end() && pages->is_array()) {
    for (const Json& page : *pages) {
      if (page.is_object()) manifest.pages.push_back(manifest_page_from_json(page));
    }
  }
  manifest.other_members = members_besides(json, MANIFEST_MEMBERS);
  return manifest;
}

std::optional<PageManifest> read_manifest(const RuntimePaths& paths) {
  // The empty object given as the fallback turns into no value in manifest_from_json, so a fresh
  // root needs no case of its own.
  return manifest_from_json(read_json(paths.manifest_path, Json::object()));
}

PageManifest create_manifest(const RuntimePaths& paths, const Settings& settings) {
  // The old manifest is read before the new one is written, since its page state goes into the
  // build. If the build throws, the stored file stays as it was.
  PageManifest manifest = build_manifest(paths, settings, read_manifest(paths));
  write_json(paths.manifest_path, to_json(manifest));
  return manifest;
}

PageManifest build_manifest(const RuntimePaths& paths, const Settings& settings,
                            const std::optional<PageManifest>& previous) {
  // Poll pages come first and official pages after them; the manifest keeps this order.
  std::vector<WatchedPage> watched = poll_pages(paths);
  for (OfficialPageRow& row : watched_official_page_rows(paths, settings.site)) {
    watched.push_back(
        {row.page_id, std::move(row.url), std::move(row.kind), std::move(row.title), std::move(row.raw_path)});
  }

  const auto known = pages_by_url(previous);
  PageManifest manifest;
  manifest.generated_at = support::utc_now();
  manifest.poll_interval_seconds = settings.check_interval_seconds();
  // Only watched pages are gone through, so a page known before but no longer watched drops out
  // along with its state. The address must match exactly: a page under a changed address starts as
  // a new one.
  for (const WatchedPage& page : watched) {
    const auto found = known.find(page.url);
    manifest.pages.push_back(manifest_entry(paths, page, found == known.end() ? nullptr : found->second));
  }
  return manifest;
}

}  // namespace stimmwaage::cache
