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

Json write_status(const RuntimePaths& paths, std::string_view message, bool alert, const Json& extra) {
  fs::create_directories(paths.site_data_dir);
  const std::lock_guard hold(status_write_lock());
  Json status = Json::object();
  status["updated_at"] = support::utc_now();
  status["message"] = message;
  status["alert"] = alert;
  status["poll_interval_seconds"] = check_interval_seconds();
  if (extra.is_object()) {
    for (const auto& [name, value] : extra.items()) status[name] = value;
  }
  write_json(paths.status_path, status);
  copy_keeping_time(paths.status_path, paths.site_data_dir / "status.json");
  return status;
}

}  // namespace stimmwaage::cache
