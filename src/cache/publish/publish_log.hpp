#pragma once

#include <filesystem>
#include <optional>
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

// The log entry for a publish record (a result or a failure record) and a trigger.
support::Json publish_log_entry(const PublishRecord& record, std::string_view trigger);

// Puts the record's entry in front of the log (keeping the newest PUBLISH_LOG_LIMIT), writes
// the log and its copies into the record's source and target folders, and returns the entry.
// No copy goes into a target that is refused as a publish target, so that the failure record
// of a refusal writes nothing there either.
support::Json append_publish_log_entry(const RuntimePaths& paths, const PublishRecord& record,
                                       std::string_view trigger = "manual");

}  // namespace stimmwaage::cache
