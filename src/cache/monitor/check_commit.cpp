#include "cache/monitor/check_commit.hpp"

#include "cache/monitor/change_log.hpp"
#include "cache/store/json_store.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

// Each store gets its whole new contents, so writing them again after a kill changes nothing.
void write_pending(const RuntimePaths& paths, const Json& pending) {
  if (const auto log = pending.find("change_log"); log != pending.end() && log->is_object()) {
    write_json(paths.change_log_path, *log);
  }
  if (const auto snapshot = pending.find("snapshot"); snapshot != pending.end() && snapshot->is_object()) {
    write_json(paths.snapshot_path, *snapshot);
  }
  if (const auto manifest = pending.find("manifest"); manifest != pending.end() && manifest->is_object()) {
    write_json(paths.manifest_path, *manifest);
  }
  std::filesystem::remove(pending_check_path(paths));
}

}  // namespace

std::filesystem::path pending_check_path(const RuntimePaths& paths) { return paths.cache_dir / "pending_check.json"; }

void commit_check(const RuntimePaths& paths, const CheckCommit& commit) {
  Json pending = Json::object();
  if (!commit.entries.empty()) {
    pending["change_log"] = change_log_with(paths, commit.entries);
  }
  if (commit.snapshot) pending["snapshot"] = *commit.snapshot;
  pending["manifest"] = to_json(commit.manifest);
  write_json(pending_check_path(paths), pending);
  write_pending(paths, pending);
}

void finish_pending_check(const RuntimePaths& paths) {
  const std::filesystem::path path = pending_check_path(paths);
  if (!std::filesystem::exists(path)) return;
  // Written atomically, so a record that is there is whole; one that is not JSON was not
  // written by a check and is dropped.
  const Json pending = read_json(path, Json());
  if (pending.is_object()) {
    write_pending(paths, pending);
  } else {
    std::filesystem::remove(path);
  }
}

}  // namespace stimmwaage::cache
