#include "cache/publish/publish_website.hpp"

#include <string>

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"
#include "cache/export/site_data_export.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/publish/publish_texts.hpp"
#include "cache/publish/release_sync.hpp"
#include "cache/publish/target_safety.hpp"
#include "cache/publish/tree_copy.hpp"
#include "cache/publish/verification.hpp"
#include "cache/store/runtime_files.hpp"
#include "cache/store/settings.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;
using support::Json;

namespace {

void set_verdict(Json& record, const Json& checks) {
  const int failed = failed_check_count(checks);
  if (failed > 0) {
    record["status"] = "verify_failed";
    record["message"] = failed == 1 ? std::string(VERIFY_FAILED_ONE)
                                    : fmt::format(VERIFY_FAILED_MANY, display::integer_text(failed));
  }
}

Json publish_result_record(const Json& copy, const Json& checks) {
  Json record;
  record["status"] = "ok";
  record["message"] = fmt::format(PUBLISHED_MESSAGE, display::counted(copy["files"].get<std::int64_t>(), FILE_ONE, FILE_MANY),
                                  copy["target"].get<std::string>());
  set_verdict(record, checks);
  record["published_at"] = support::utc_now();
  record["public_url"] = settings().public_site_url;
  for (const char* name : {"source", "target", "files", "bytes", "removed", "mirror"}) record[name] = copy[name];
  record["checks"] = checks;
  return record;
}

}  // namespace

void rebuild_site_data(const RuntimePaths& paths) { export_site_data(paths); }

Json publish_website(const RuntimePaths& paths, const std::optional<fs::path>& source,
                     const std::optional<fs::path>& target, bool mirror, std::string_view trigger) {
  ensure_runtime_files(paths);
  const fs::path from = source ? *source : sync_release_website(paths);
  const fs::path to = target ? *target : settings().publish_target;
  refuse_unsafe_publish_target(paths, from, to);
  const Json copy = copy_tree_contents(from, to, mirror);
  Json record = publish_result_record(copy, verify_publish_files(from, to));
  append_publish_log_entry(paths, record, trigger);
  // Now including the log copies just written; a deviation found first stays reported.
  record["checks"] = verify_publish_files(from, to);
  set_verdict(record, record["checks"]);
  return record;
}

Json rebuild_and_publish_website(const RuntimePaths& paths, std::optional<bool> mirror, std::string_view trigger,
                                 const std::optional<fs::path>& target, const SiteRebuild& rebuild) {
  ensure_runtime_files(paths);
  rebuild(paths);
  const fs::path source = sync_release_website(paths);
  const bool exact = mirror.value_or(mirrors_by_default(paths));
  return publish_website(paths, source, target, exact, trigger);
}

}  // namespace stimmwaage::cache
