#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/monitor/check_outcome.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The status messages the program writes besides the counts of a check.
inline constexpr std::string_view STATUS_READY = "Bereit";
inline constexpr std::string_view STATUS_ACKNOWLEDGED = "Änderungen quittiert";

// What "status.json" says: the last message with its alert, the check interval and, after a
// check, how many entries of each kind it found. The JSON form has the members in this order,
// the counts as "changed_count", "page_changed_count" and "error_count".
struct Status {
  std::string updated_at;
  std::string message;
  bool alert = false;
  int poll_interval_seconds = 0;
  std::optional<CheckCounts> counts;
};

support::Json to_json(const Status& status);

// Replaces "status.json" in the cache folder and its copy in the site's data folder (same
// bytes, same modification time), with the check interval of the settings, and returns what
// was written. Writes from several threads
// (a check and an acknowledgement) never interleave: the later complete write wins in both files.
Status write_status(const RuntimePaths& paths, const Settings& settings, std::string_view message,
                    bool alert = false, const std::optional<CheckCounts>& counts = std::nullopt);

// The status a check leaves: the status file's message for its outcome, the alert exactly for
// data changes, and the counts.
Status write_check_status(const RuntimePaths& paths, const Settings& settings, const CheckCounts& counts);

}  // namespace stimmwaage::cache
