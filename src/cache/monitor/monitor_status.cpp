#include "cache/monitor/monitor_status.hpp"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "cache/store/json_store.hpp"
#include "cache/store/settings.hpp"
#include "support/atomic_file.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;
using support::Json;

// The copy is finished beside the target, time included, and then renamed into place, so the
// web site never sees a half-copied file or one with the wrong time.
void copy_keeping_time(const fs::path& source, const fs::path& target) {
  const fs::path partial = support::temporary_path_for(target);
  try {
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing);
    fs::last_write_time(partial, fs::last_write_time(source));
    support::move_into_place(partial, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw;
  }
}

// One writer at a time for the pair of files; a plain lock, since both writers live in
// this process (the check thread and the user interface thread).
std::mutex& status_write_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

Json to_json(const Status& status) {
  Json json = Json::object();
  json["updated_at"] = status.updated_at;
  json["message"] = status.message;
  json["alert"] = status.alert;
  json["poll_interval_seconds"] = status.poll_interval_seconds;
  if (status.counts) {
    json["changed_count"] = status.counts->changed;
    json["page_changed_count"] = status.counts->page_changed;
    json["error_count"] = status.counts->errors;
  }
  return json;
}

Status write_status(const RuntimePaths& paths, const Settings& settings, std::string_view message, bool alert,
                    const std::optional<CheckCounts>& counts) {
  fs::create_directories(paths.site_data_dir);
  const std::lock_guard hold(status_write_lock());
  const Status status{support::utc_now(), std::string(message), alert, settings.check_interval_seconds(), counts};
  write_json(paths.status_path, to_json(status));
  copy_keeping_time(paths.status_path, paths.site_data_dir / "status.json");
  return status;
}

Status write_check_status(const RuntimePaths& paths, const Settings& settings, const CheckCounts& counts) {
  return write_status(paths, settings, status_file_message(counts), check_outcome(counts) == CheckOutcome::data_changes,
                      counts);
}

}  // namespace stimmwaage::cache
