#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cache/publish/publish_website.hpp"
#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// The record that stands for a failed publication in the publish log: status "error" with
// the error's text, nothing copied, no checks. Its source is the folder that a publication
// takes its files from (the release folder when there is one), named without copying
// anything into it: building the record has no effects.
PublishRecord publish_failure_record(const RuntimePaths& paths, const Settings& settings,
                                     const std::filesystem::path& target, std::string_view error);

struct PublicationRun {
  PublishRecord record;                   // the publish result, or the failure record
  std::optional<std::string> log_error;  // why the failure record reached the log only in part
};

// What the program does when a publication has failed with the error: the failure record,
// put in front of the publish log with the trigger. Never throws: when the logging fails
// (typically its copy into the unreachable target, after the cache log was written), that
// second error is kept in `log_error`. The tray program and the commands both call it.
PublicationRun record_publication_failure(const RuntimePaths& paths, const Settings& settings,
                                          const std::filesystem::path& target, std::string_view error,
                                          std::string_view trigger);

// One publication asked for by hand.
struct PublishRequest {
  std::optional<std::filesystem::path> target;  // none: the settings' publish target
  std::optional<bool> mirror;                   // none: an exact copy when a release folder exists
  bool rebuild = true;                          // false publishes the site or release folder as it is
  std::string trigger = "manual";
};

// Publishes as asked. A failure does not escape: it becomes the failure record, logged by
// record_publication_failure.
PublicationRun run_publication(const RuntimePaths& paths, const Settings& settings, const PublishRequest& request,
                               const SiteRebuild& rebuild = rebuild_site_data);

// The text of the error in flight, for a handler that catches everything.
std::string current_error_text();

}  // namespace stimmwaage::cache
