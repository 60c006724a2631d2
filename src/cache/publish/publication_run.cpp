#include "cache/publish/publication_run.hpp"

#include <exception>

#include "cache/publish/publish_log.hpp"
#include "cache/publish/release_sync.hpp"
#include "cache/store/settings.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;
using support::Json;

namespace {

Json publish_as_asked(const RuntimePaths& paths, const PublishRequest& request, const SiteRebuild& rebuild) {
  if (request.rebuild) {
    return rebuild_and_publish_website(paths, request.mirror, request.trigger, request.target, rebuild);
  }
  // The same mirror rule as with a rebuild: whether the target keeps its other files must
  // not depend on whether the data were rebuilt first.
  const bool mirror = request.mirror.value_or(mirrors_by_default(paths));
  return publish_website(paths, std::nullopt, request.target, mirror, request.trigger);
}

}  // namespace

Json publish_failure_record(const RuntimePaths& paths, const fs::path& target, std::string_view error) {
  Json record;
  record["target"] = target.string();
  record["files"] = 0;
  record["status"] = "error";
  record["error"] = std::string(error);
  record["published_at"] = support::utc_now();
  record["public_url"] = settings().public_site_url;
  record["source"] = sync_release_website(paths).string();
  record["bytes"] = 0;
  record["removed"] = 0;
  record["mirror"] = false;
  record["checks"] = Json::array();
  return record;
}

PublicationRun run_publication(const RuntimePaths& paths, const PublishRequest& request, const SiteRebuild& rebuild) {
  try {
    return {publish_as_asked(paths, request, rebuild), std::nullopt};
  } catch (const std::exception& error) {
    PublicationRun run{publish_failure_record(paths, request.target.value_or(settings().publish_target), error.what()),
                       std::nullopt};
    try {
      append_publish_log_entry(paths, run.record, request.trigger);
    } catch (const std::exception& log_error) {
      run.log_error = log_error.what();
    }
    return run;
  }
}

}  // namespace stimmwaage::cache
