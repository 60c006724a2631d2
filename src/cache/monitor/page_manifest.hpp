#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

inline constexpr const char* LAST_STATUS_BASELINE = "baseline";

// One watched page as the manifest keeps it; the JSON form has the members in this order.
// The file may be edited by hand (to switch a page off): members this program does not know
// are kept, after its own.
struct ManifestPage {
  std::optional<std::int64_t> page_id;
  std::string url;
  std::string kind;
  std::optional<std::string> title;
  bool enabled = true;   // only an explicit false switches a page off
  std::string raw_path;  // the stored copy, relative to ROOT; empty without one
  std::optional<std::string> last_hash;
  std::optional<std::string> last_checked_at;
  std::optional<std::string> last_changed_at;
  std::string last_status = LAST_STATUS_BASELINE;  // "HTTP 200", "ERROR ...", "baseline"
  support::Json other_members = support::Json::object();
};

// "page_manifest.json": when it was built, the check interval, and the watched pages.
struct PageManifest {
  std::string generated_at;
  int poll_interval_seconds = 0;
  std::vector<ManifestPage> pages;
  support::Json other_members = support::Json::object();  // kept from the file, after the rest
};

support::Json to_json(const ManifestPage& page);
support::Json to_json(const PageManifest& manifest);
// A manifest as read from its file; members of another kind read as absent, entries of
// "pages" that are no objects are dropped. No value for anything but a non-empty object.
std::optional<PageManifest> manifest_from_json(const support::Json& json);

// Builds the page manifest afresh from the poll database and the catalogue on the settings'
// site, with their check interval, keeping the state (switch, digest, times, status) of pages
// it already knew by address; writes and returns it. Throws MissingDatabaseError when there is
// no poll database.
PageManifest create_manifest(const RuntimePaths& paths, const Settings& settings);

// The same without writing it: the page state is carried over from `previous` instead of the
// stored manifest.
PageManifest build_manifest(const RuntimePaths& paths, const Settings& settings,
                            const std::optional<PageManifest>& previous);

// The manifest as stored; no value when it is missing, unreadable as JSON or an empty object.
std::optional<PageManifest> read_manifest(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
