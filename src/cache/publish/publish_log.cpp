/*
 * Maintains the publish history as a JSON log in the cache folder and places copies of it in the
 * source and target folders. A publish record becomes a log entry, goes in front of the older
 * ones, and the whole log is written again. The cache log keeps full folder paths, while the
 * copies get a public form with local paths taken out. The cache log is written first, so a
 * failing copy cannot cost the new entry.
 */
#include "cache/publish/publish_log.hpp"

#include <string>

#include "cache/publish/target_safety.hpp"
#include "cache/store/public_paths.hpp"
#include "cache/store/json_members.hpp"
#include "cache/store/json_store.hpp"
#include "support/atomic_file.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;
using support::Json;

namespace {

std::vector<std::string> failed_checks(const PublishRecord& record) {
  std::vector<std::string> failed;
  for (const FileCheck& check : record.checks) {
    if (!check.ok) failed.push_back(check.file);
  }
  return failed;
}

// An empty text means that the record names no folder; as a path it would make the log copy land
// in the working directory.
std::optional<fs::path> folder_of(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return fs::path(text);
}

std::optional<fs::path> folder_member(const Json& record, const char* name) {
  const auto found = record.find(name);
  if (found == record.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return fs::path(found->get<std::string>());
}

// The source copy comes first and does not depend on the target, so a refused target still leaves
// the source folder with an up-to-date copy. The refusal is worked out afresh here, from the
// record's folders.
std::vector<fs::path> log_copy_paths(const RuntimePaths& paths, const PublishRecord& record) {
  std::vector<fs::path> result;
  const auto source = folder_of(record.source);
  const auto target = folder_of(record.target);
  if (source) result.push_back(*source / PUBLISH_LOG_COPY_NAME);
  if (target && !publish_target_refusal(paths, source, *target)) {
    result.push_back(*target / PUBLISH_LOG_COPY_NAME);
  }
  return result;
}

// The entry as the published copies show it: the folders by their last name, and no mention
// of where they lie on this computer in the texts.
Json public_entry(const Json& entry) {
  if (!entry.is_object()) return entry;
  Json shown = entry;
  // Pairs each full path with its public name for the texts below. The paths come from the
  // untouched entry, as the members in shown are already shortened.
  std::vector<std::pair<fs::path, std::string>> folders;
  for (const char* name : {"source", "target"}) {
    if (const auto folder = folder_member(entry, name)) {
      shown[name] = public_folder_name(*folder);
      folders.emplace_back(*folder, public_folder_name(*folder));
    }
  }
  // Both folders are replaced in turn, source before target, each in the result of the one before.
  // Values that are not text stay as they are.
  const auto hide = [&](Json& text) {
    if (!text.is_string()) return;
    std::string value = text.get<std::string>();
    for (const auto& [folder, name] : folders) value = without_local_path(std::move(value), folder, name);
    text = std::move(value);
  };
  for (const char* name : {"message", "error"}) {
    // The check matters because indexing a missing member would add it as null to the published
    // entry.
    if (shown.contains(name)) hide(shown[name]);
  }
  if (shown.contains("failed_checks") && shown["failed_checks"].is_array()) {
    for (Json& file : shown["failed_checks"]) hide(file);
  }
  return shown;
}

// Older entries are converted along with the new one, each by its own source and target. "latest"
// repeats an entry in full and would otherwise still show the local paths.
Json public_log(const Json& log) {
  Json shown = log;
  if (shown.contains("entries") && shown["entries"].is_array()) {
    for (Json& entry : shown["entries"]) entry = public_entry(entry);
  }
  if (shown.contains("latest")) shown["latest"] = public_entry(shown["latest"]);
  return shown;
}

}  // namespace

Json read_publish_log(const RuntimePaths& paths) {
  const Json fresh{{"entries", Json::array()}};
  Json log = read_json(paths.publish_log_path, fresh);
  return log.is_object() ? log : fresh;
}

std::optional<Json> latest_publish_entry(const RuntimePaths& paths) {
  const Json log = read_publish_log(paths);
  const auto entries = log.find("entries");
  if (entries == log.end() || !entries->is_array() || entries->empty()) return std::nullopt;
  return entries->front();
}

void write_publish_log(const RuntimePaths& paths, Json log, const std::vector<fs::path>& further_paths) {
  log["updated_at"] = support::utc_now();
  support::write_file_atomically(paths.publish_log_path, support::json_indented(log));
  // The copies are published with the site; the log in the cache folder keeps the full paths.
  if (further_paths.empty()) return;
  // Converted after the stamp, so the copies carry the same "updated_at" as the cache log.
  const std::string public_text = support::json_indented(public_log(log));
  for (const fs::path& path : further_paths) support::write_file_atomically(path, public_text);
}

Json to_json(const PublishLogEntry& entry) {
  Json json = Json::object();
  json["published_at"] = entry.published_at;
  json["trigger"] = entry.trigger;
  json["status"] = entry.status;
  // A missing message is written as null, whereas a missing error is an empty text.
  json["message"] = entry.message ? Json(*entry.message) : Json();
  json["public_url"] = entry.public_url;
  json["source"] = entry.source;
  json["target"] = entry.target;
  json["files"] = entry.files;
  json["bytes"] = entry.bytes;
  json["removed"] = entry.removed;
  json["mirror"] = entry.mirror;
  json["failed_checks"] = entry.failed_checks;
  json["error"] = entry.error;
  return json;
}

PublishLogEntry publish_log_entry(const PublishRecord& record, std::string_view trigger) {
  PublishLogEntry entry;
  entry.published_at = record.published_at.empty() ? support::utc_now() : record.published_at;
  entry.trigger = trigger;
  entry.status = record.status;
  entry.message = record.message;
  entry.public_url = record.public_url;
  entry.source = record.source;
  entry.target = record.target;
  entry.files = record.files;
  entry.bytes = record.bytes;
  entry.removed = record.removed;
  entry.mirror = record.mirror;
  entry.failed_checks = failed_checks(record);
  entry.error = record.error.value_or("");
  return entry;
}

PublishLogEntry append_publish_log_entry(const RuntimePaths& paths, const PublishRecord& record,
                                         std::string_view trigger) {
  PublishLogEntry added = publish_log_entry(record, trigger);
  const Json entry = to_json(added);
  Json log = read_publish_log(paths);
  // The list is built anew with the new entry in front; an "entries" member that is missing or no
  // array is replaced by this one entry.
  Json entries = Json::array({entry});
  const auto previous = log.find("entries");
  if (previous != log.end() && previous->is_array()) {
    for (const Json& older : *previous) {
      // The new entry counts towards the limit: with 200 entries stored, 199 older ones are copied
      // and the last is dropped.
      if (entries.size() == PUBLISH_LOG_LIMIT) break;
      entries.push_back(older);
    }
  }
  // Only "entries" and "latest" are replaced here; other members of the log object are carried
  // along.
  log["entries"] = std::move(entries);
  log["latest"] = entry;
  write_publish_log(paths, std::move(log), log_copy_paths(paths, record));
  return added;
}

}  // namespace stimmwaage::cache
