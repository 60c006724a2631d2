#include "cache/monitor/change_check.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "cache/monitor/catalogue.hpp"
#include "cache/monitor/change_log.hpp"
#include "cache/monitor/check_commit.hpp"
#include "cache/monitor/dataset_diff.hpp"
#include "cache/monitor/dataset_snapshot.hpp"
#include "cache/monitor/monitor_status.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/monitor/site_access.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_files.hpp"
#include "cache/store/settings.hpp"
#include "cache/store/stored_paths.hpp"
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
  std::vector<ManifestPage> pages;
  ChangeEntries page_changes;
  ChangeEntries errors;
};

bool is_official_page(const ManifestPage& page) {
  return page.kind == OFFICIAL_RESULT_KIND || page.kind == OFFICIAL_RESULT_DETAIL_KIND;
}

// The official results build reads these files, so they follow every fetch, changed or not.
void store_official_copy(const RuntimePaths& paths, const ManifestPage& page, const std::string& body) {
  if (!is_official_page(page) || page.raw_path.empty()) return;
  support::write_file_atomically(resolve_stored_path(paths, page.raw_path), body);
}

void check_page(const RuntimePaths& paths, support::HttpClient& client, const std::string& checked_at,
                ManifestPage& page, PageRound& round) {
  // The kept path in this root's own form: after the root was moved or copied, an old
  // absolute path names the file inside the new root, relative to it.
  if (!page.raw_path.empty()) page.raw_path = stored_path(paths, resolve_stored_path(paths, page.raw_path));
  try {
    const support::HttpResponse response = client.get(page.url);
    const std::string digest = support::sha256_bytes(response.body);
    store_official_copy(paths, page, response.body);
    page.last_checked_at = checked_at;
    page.last_status = fmt::format("HTTP {}", response.status);
    const std::string previous = page.last_hash.value_or("");
    if (!previous.empty() && previous != digest) {
      round.page_changes.push_back(page_changed_entry(checked_at, page, previous, digest));
      page.last_changed_at = checked_at;
    }
    page.last_hash = digest;
  } catch (const std::exception& error) {
    page.last_checked_at = checked_at;
    page.last_status = fmt::format("ERROR {}", error.what());
    round.errors.push_back(fetch_error_entry(checked_at, page, error.what()));
  }
}

PageRound check_pages(const RuntimePaths& paths, const CheckSteps& steps, const PageManifest& manifest,
                      const std::string& checked_at) {
  support::HttpClient client{std::string(MONITOR_USER_AGENT)};
  PageRound round;
  for (ManifestPage page : manifest.pages) {
    if (steps.stop_requested && steps.stop_requested()) throw CheckCancelled();
    if (page.enabled) check_page(paths, client, checked_at, page, round);
    round.pages.push_back(std::move(page));
  }
  return round;
}

const ManifestPage* page_with_url(const PageManifest& manifest, const std::string& url) {
  for (const ManifestPage& page : manifest.pages) {
    if (page.url == url) return &page;
  }
  return nullptr;
}

// A page that the re-read could not fetch still holds its previous data, so it keeps the
// digest and change time that describe those data and is reported as a fetch error; its
// change is seen again, and read, at the next check that reaches it.
void hold_back_unread(PageManifest& manifest, const PageManifest& before, const RefreshedPages& unread,
                      PageRound& round, const std::string& checked_at) {
  for (const scrape::FetchFailure& failure : unread) {
    const auto page = std::find_if(manifest.pages.begin(), manifest.pages.end(),
                                   [&](const ManifestPage& entry) { return entry.url == failure.url; });
    if (page == manifest.pages.end()) continue;
    const ManifestPage* old = page_with_url(before, failure.url);
    page->last_hash = old != nullptr ? old->last_hash : std::nullopt;
    page->last_changed_at = old != nullptr ? old->last_changed_at : std::nullopt;
    page->last_checked_at = checked_at;
    page->last_status = fmt::format("ERROR {}", failure.error);
    std::erase_if(round.page_changes, [&](const ChangeEntry& entry) { return entry.url == failure.url; });
    const bool reported = std::any_of(round.errors.begin(), round.errors.end(),
                                      [&](const ChangeEntry& entry) { return entry.url == failure.url; });
    if (!reported) round.errors.push_back(fetch_error_entry(checked_at, *page, failure.error));
  }
}

void record_errors_only(const RuntimePaths& paths, const Settings& settings, CheckCommit commit,
                        const PageRound& round) {
  commit.entries = round.errors;
  commit_check(paths, commit);
  write_check_status(paths, settings, CheckCounts{0, 0, round.errors.size()});
}

// Pages changed: re-read the data, compare it with what the last snapshot held, and commit
// the new digests together with the data they describe.
ChangeEntries record_data_changes(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps,
                                  const PageManifest& before, const PageManifest& checked, PageRound& round,
                                  const std::string& checked_at) {
  const Json old_snapshot = read_json(paths.snapshot_path, Json::object());
  const RefreshedPages unread = steps.refresh_extracted_data(paths, settings, {});
  CheckCommit commit;
  commit.manifest = build_manifest(paths, settings, checked);
  hold_back_unread(commit.manifest, before, unread, round, checked_at);
  commit.snapshot = build_dataset_snapshot(paths);
  ChangeEntries changes = diff_dataset_snapshots(old_snapshot, *commit.snapshot, checked_at);
  if (changes.empty() && round.page_changes.empty()) {
    record_errors_only(paths, settings, std::move(commit), round);
    return changes;
  }
  commit.entries = changes;
  commit.entries.insert(commit.entries.end(), round.page_changes.begin(), round.page_changes.end());
  commit_check(paths, commit);
  write_check_status(paths, settings, CheckCounts{changes.size(), round.page_changes.size(), round.errors.size()});
  return changes;
}

PageManifest loaded_or_new_manifest(const RuntimePaths& paths, const Settings& settings) {
  std::optional<PageManifest> manifest = read_manifest(paths);
  return manifest ? std::move(*manifest) : create_manifest(paths, settings);
}

}  // namespace

CheckResult check_for_page_changes(const RuntimePaths& paths, const Settings& settings) {
  return check_for_page_changes(paths, settings, default_check_steps());
}

CheckResult check_for_page_changes(const RuntimePaths& paths, const Settings& settings, const CheckSteps& steps) {
  finish_pending_check(paths);
  const PageManifest manifest = loaded_or_new_manifest(paths, settings);
  const std::string checked_at = support::utc_now();
  PageRound round = check_pages(paths, steps, manifest, checked_at);

  // The new digests stay in memory until the data they describe are in: a check that fails
  // or is killed before its commit leaves the manifest as it was, so the next one sees the
  // same changes again.
  PageManifest checked = manifest;
  checked.pages = std::move(round.pages);
  checked.generated_at = support::utc_now();
  checked.poll_interval_seconds = settings.check_interval_seconds();

  ChangeEntries changed;
  if (!round.page_changes.empty()) {
    changed = record_data_changes(paths, settings, steps, manifest, checked, round, checked_at);
  } else {
    CheckCommit commit;
    commit.manifest = std::move(checked);
    record_errors_only(paths, settings, std::move(commit), round);
  }
  if (steps.refresh_official_results) steps.refresh_official_results(paths, settings);
  steps.export_site_data(paths, settings);

  return CheckResult{std::move(changed), std::move(round.page_changes), std::move(round.errors), checked_at};
}

}  // namespace stimmwaage::cache
