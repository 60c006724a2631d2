#include "cache/monitor/change_check.hpp"

#include <exception>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "cache/monitor/change_log.hpp"
#include "cache/monitor/dataset_diff.hpp"
#include "cache/monitor/dataset_snapshot.hpp"
#include "cache/monitor/json_members.hpp"
#include "cache/monitor/monitor_status.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/monitor/site_access.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_files.hpp"
#include "support/atomic_file.hpp"
#include "support/digest.hpp"
#include "support/http_client.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;
using support::Json;

// What fetching the pages gave.
struct PageRound {
  Json pages = Json::array();
  Json page_changes = Json::array();
  Json errors = Json::array();
};

bool is_official_page(const Json& page) {
  const std::string kind = text_member(page, "kind");
  return kind == "official_result" || kind == "official_result_detail";
}

// The official results build reads these files, so they follow every fetch, changed or not.
void store_official_copy(const RuntimePaths& paths, const Json& page, const std::string& body) {
  const std::string raw = text_member(page, "raw_path");
  if (!is_official_page(page) || raw.empty()) return;
  const fs::path path(raw);
  support::write_file_atomically(path.is_absolute() ? path : paths.ROOT / path, body);
}

void check_page(const RuntimePaths& paths, support::HttpClient& client, const std::string& checked_at,
                Json& page, PageRound& round) {
  try {
    const support::HttpResponse response = client.get(text_member(page, "url"));
    const std::string digest = support::sha256_bytes(response.body);
    store_official_copy(paths, page, response.body);
    page["last_checked_at"] = checked_at;
    page["last_status"] = fmt::format("HTTP {}", response.status);
    const std::string previous = text_member(page, "last_hash");
    if (!previous.empty() && previous != digest) {
      round.page_changes.push_back(page_changed_entry(checked_at, page, previous, digest));
      page["last_changed_at"] = checked_at;
    }
    page["last_hash"] = digest;
  } catch (const std::exception& error) {
    page["last_checked_at"] = checked_at;
    page["last_status"] = fmt::format("ERROR {}", error.what());
    round.errors.push_back(fetch_error_entry(checked_at, page, error.what()));
  }
}

// Only an explicit false switches a page off; the file is edited by hand.
bool is_enabled(const Json& page) {
  const auto found = page.find("enabled");
  return found == page.end() || !found->is_boolean() || found->get<bool>();
}

PageRound check_pages(const RuntimePaths& paths, const CheckSteps& steps, const Json& manifest,
                      const std::string& checked_at) {
  support::HttpClient client{std::string(MONITOR_USER_AGENT)};
  PageRound round;
  const auto pages = manifest.find("pages");
  if (pages == manifest.end() || !pages->is_array()) return round;
  for (Json page : *pages) {
    if (steps.stop_requested && steps.stop_requested()) throw CheckCancelled();
    if (page.is_object() && is_enabled(page)) check_page(paths, client, checked_at, page, round);
    round.pages.push_back(std::move(page));
  }
  return round;
}

Json counts(std::size_t changed, std::size_t page_changed, std::size_t errors) {
  return Json{{"changed_count", changed}, {"page_changed_count", page_changed}, {"error_count", errors}};
}

// Pages changed: re-read the data and compare it with what the last snapshot held.
Json record_data_changes(const RuntimePaths& paths, const CheckSteps& steps, const PageRound& round,
                         const std::string& checked_at) {
  const Json old_snapshot = read_json(paths.SNAPSHOT_PATH, Json::object());
  steps.refresh_extracted_data(paths);
  const Json new_snapshot = build_dataset_snapshot(paths);
  write_json(paths.SNAPSHOT_PATH, new_snapshot);
  Json changes = diff_dataset_snapshots(old_snapshot, new_snapshot, checked_at);
  Json logged = changes;
  for (const Json& entry : round.page_changes) logged.push_back(entry);
  append_change_log(paths, logged);
  const std::size_t n = changes.size();
  const std::size_t p = round.page_changes.size();
  const std::string message = n > 0 ? fmt::format("{} relevante Datenänderungen gefunden", n)
                                    : fmt::format("{} HTML-Änderungen ohne Daten-Diff", p);
  write_status(paths, message, n > 0, counts(n, p, round.errors.size()));
  return changes;
}

Json loaded_or_new_manifest(const RuntimePaths& paths) {
  std::optional<Json> manifest = read_manifest(paths);
  return manifest ? std::move(*manifest) : create_manifest(paths);
}

}  // namespace

Json check_for_page_changes(const RuntimePaths& paths) { return check_for_page_changes(paths, default_check_steps()); }

Json check_for_page_changes(const RuntimePaths& paths, const CheckSteps& steps) {
  ensure_runtime_files(paths);
  Json manifest = loaded_or_new_manifest(paths);
  const std::string checked_at = support::utc_now();
  PageRound round = check_pages(paths, steps, manifest, checked_at);

  // Written first, so the new digests count even when a later step fails.
  manifest["pages"] = std::move(round.pages);
  manifest["generated_at"] = support::utc_now();
  write_json(paths.MANIFEST_PATH, manifest);

  Json changed = Json::array();
  if (!round.page_changes.empty()) {
    changed = record_data_changes(paths, steps, round, checked_at);
  } else if (!round.errors.empty()) {
    append_change_log(paths, round.errors);
    const std::size_t e = round.errors.size();
    write_status(paths, fmt::format("Prüfung abgeschlossen, {} Fehler", e), false, counts(0, 0, e));
  } else {
    write_status(paths, STATUS_NO_CHANGES, false, counts(0, 0, 0));
  }
  steps.export_site_data(paths);

  Json result = Json::object();
  result["changed"] = std::move(changed);
  result["page_changes"] = std::move(round.page_changes);
  result["errors"] = std::move(round.errors);
  result["checked_at"] = checked_at;
  return result;
}

}  // namespace stimmwaage::cache
