/*
 * Runs one requested publication and turns an exception from it into a failure record that goes to
 * the publish log. The request decides between rebuilding the site data first and publishing the
 * folder as it stands. When logging the failure fails as well, the second error travels beside the
 * record, so the caller still learns of the first.
 */
#include "cache/publish/publication_run.hpp"

#include <exception>

#include "cache/publish/publish_log.hpp"
#include "cache/publish/release_sync.hpp"
#include "support/time_stamps.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

namespace {

PublishRecord publish_as_asked(const RuntimePaths& paths, const Settings& settings, const PublishRequest& request,
                               const SiteRebuild& rebuild) {
  if (request.rebuild) {
    return rebuild_and_publish_website(paths, settings, request.mirror, request.trigger, request.target, rebuild);
  }
  // The same mirror rule as with a rebuild: whether the target keeps its other files must
  // not depend on whether the data were rebuilt first.
  const bool mirror = request.mirror.value_or(mirrors_by_default(paths, settings));
  return publish_website(paths, settings, std::nullopt, request.target, mirror, request.trigger);
}

}  // namespace

// The bare throw raises the exception being handled once more to find its type. Call this only
// inside a catch block: with no exception in flight, the throw ends the program.
std::string current_error_text() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unbekannter Fehler";
  }
}

PublishRecord publish_failure_record(const RuntimePaths& paths, const Settings& settings, const fs::path& target,
                                     std::string_view error) {
  PublishRecord record;
  record.status = "error";
  record.error = std::string(error);
  record.published_at = support::utc_now();
  record.public_url = settings.public_site_url;
  record.source = publish_source_folder(paths).string();
  record.target = target.string();
  return record;
}

PublicationRun record_publication_failure(const RuntimePaths& paths, const Settings& settings, const fs::path& target,
                                          std::string_view error, std::string_view trigger) {
  // Status and error are set before the try block, so that a run whose full record cannot be built
  // still reports the failure. If only the logging throws, the full record is already in place.
  PublicationRun run;
  run.record.status = "error";
  run.record.error = std::string(error);
  try {
    run.record = publish_failure_record(paths, settings, target, error);
    append_publish_log_entry(paths, run.record, trigger);
  } catch (...) {
    run.log_error = current_error_text();
  }
  return run;
}

PublicationRun run_publication(const RuntimePaths& paths, const Settings& settings, const PublishRequest& request,
                               const SiteRebuild& rebuild) {
  // Declared outside the try block because the text is needed after the handler has ended.
  std::string error;
  try {
    return {publish_as_asked(paths, settings, request, rebuild), std::nullopt};
  } catch (...) {
    error = current_error_text();
  }
  // Outside the handler: nothing that the failure record needs may throw out of here.
  return record_publication_failure(paths, settings, request.target.value_or(settings.publish_target), error,
                                    request.trigger);
}

}  // namespace stimmwaage::cache
