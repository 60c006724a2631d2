#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cache/publish/publish_website.hpp"
#include "cache/store/runtime_paths.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The record that stands for a failed publication in the publish log: status "error" with
// the error's text, nothing copied, no checks; the source is that of a fresh release sync.
support::Json publish_failure_record(const RuntimePaths& paths, const std::filesystem::path& target,
                                     std::string_view error);

// One publication asked for by hand.
struct PublishRequest {
  std::optional<std::filesystem::path> target;  // none: the configured publish target
  std::optional<bool> mirror;                   // none: an exact copy when a release folder exists
  bool rebuild = true;                          // false publishes the site or release folder as it is
  std::string trigger = "manual";
};

struct PublicationRun {
  support::Json record;                  // the publish result record, or the failure record
  std::optional<std::string> log_error;  // why the failure record reached the log only in part
};

// Publishes as asked. A failure does not escape: it becomes the failure record, which is
// logged as the monitor logs its own; when that logging fails too (typically its copy into
// the unreachable target), the cache log still holds the entry and the second error is kept.
PublicationRun run_publication(const RuntimePaths& paths, const PublishRequest& request,
                               const SiteRebuild& rebuild = rebuild_site_data);

}  // namespace stimmwaage::cache
