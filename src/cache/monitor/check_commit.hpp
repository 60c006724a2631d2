#pragma once

#include <filesystem>
#include <optional>

#include "cache/monitor/change_entry.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// What a check writes into the stores once its data are in: the entries for the change log,
// the new snapshot (only after a re-read) and the manifest with the digests that the data now
// describe.
struct CheckCommit {
  ChangeEntries entries;
  std::optional<support::Json> snapshot;
  PageManifest manifest;
};

// The record of a commit under way, in the cache folder.
std::filesystem::path pending_check_path(const RuntimePaths& paths);

// Writes the three stores as one step: the complete new contents go into the pending record
// first, then into the change log, the snapshot and the manifest, and the record is removed.
// A check killed before the record is in place leaves every store as it was (and the next
// check sees the same page changes again); one killed after it is completed by
// finish_pending_check, so the change log gets the entries exactly once.
void commit_check(const RuntimePaths& paths, const CheckCommit& commit);

// Completes the commit that a killed check left behind, if any; a check and the start call
// it before they read the stores.
void finish_pending_check(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
