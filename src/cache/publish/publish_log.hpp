#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/publish/publish_record.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The most entries the log keeps; the oldest drop out.
inline constexpr std::size_t PUBLISH_LOG_LIMIT = 200;
// The log's copy in the published folders, so that the site carries its own history.
inline constexpr std::string_view PUBLISH_LOG_COPY_NAME = "publish-log.json";

// The log object; a fresh one with an empty "entries" when the file is missing, not JSON or
// not a JSON object.
support::Json read_publish_log(const RuntimePaths& paths);

// The newest entry (the first of "entries"); none when there is none. "latest" is not used.
std::optional<support::Json> latest_publish_entry(const RuntimePaths& paths);

// Stamps "updated_at" and writes the log to the cache folder, then the very same bytes to each
// further path in order. Each file is replaced atomically, parents created as needed; a copy
// that fails leaves the cache log written.
void write_publish_log(const RuntimePaths& paths, support::Json log,
                       const std::vector<std::filesystem::path>& further_paths = {});

// One entry of the log as a publication adds it; the JSON form has the members in this order.
// The entries already in the log stay as they are stored, whatever shape earlier versions gave
// them.
struct PublishLogEntry {
  std::string published_at;
  std::string trigger;  // "manual" or "auto"
  std::string status;
  std::optional<std::string> message;  // null for a failure record
  std::string public_url;
  std::string source;
  std::string target;
  std::int64_t files = 0;
  std::uintmax_t bytes = 0;
  std::int64_t removed = 0;
  bool mirror = false;
  std::vector<std::string> failed_checks;  // the files whose check failed
  std::string error;                       // empty for a result

  bool operator==(const PublishLogEntry&) const = default;
};

support::Json to_json(const PublishLogEntry& entry);

// The log entry for a publish record (a result or a failure record) and a trigger; a record
// without a time is stamped now.
PublishLogEntry publish_log_entry(const PublishRecord& record, std::string_view trigger);

// Puts the record's entry in front of the log (keeping the newest PUBLISH_LOG_LIMIT), writes
// the log and its copies into the record's source and target folders, and returns the entry.
// No copy goes into a target that is refused as a publish target, so that the failure record
// of a refusal writes nothing there either.
PublishLogEntry append_publish_log_entry(const RuntimePaths& paths, const PublishRecord& record,
                                         std::string_view trigger = "manual");

}  // namespace stimmwaage::cache
