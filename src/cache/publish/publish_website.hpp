#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "cache/publish/publish_record.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

// Rewrites the site's data files before a publication.
using SiteRebuild = std::function<void(const RuntimePaths&, const Settings&)>;

// The site data export, the rebuild that the program itself uses.
void rebuild_site_data(const RuntimePaths& paths, const Settings& settings);

// Copies (with mirror: mirrors) the source onto the target, verifies the important files by
// digest, logs the publication and verifies again, now with the log copies; returns the
// publish result (status "ok" or "verify_failed"). The source is the synchronised
// release or site folder when none is given, the target the settings' publish target; the
// record names the settings' public address.
// A refused target throws PublishRefused before anything is copied; any other failure
// (a file that cannot be copied or deleted, a full disk, a read-only target) throws with
// the failing path, and what was copied stays copied.
PublishRecord publish_website(const RuntimePaths& paths, const Settings& settings,
                              const std::optional<std::filesystem::path>& source = std::nullopt,
                              const std::optional<std::filesystem::path>& target = std::nullopt, bool mirror = true,
                              std::string_view trigger = "manual");

// Rebuilds the site data, synchronises the release folder and publishes from it (or from the
// site folder). Without a mirror value the target becomes an exact copy exactly when a release
// folder exists (or as the settings say); without a target the settings' publish target is used.
PublishRecord rebuild_and_publish_website(const RuntimePaths& paths, const Settings& settings,
                                          std::optional<bool> mirror = std::nullopt,
                                          std::string_view trigger = "manual",
                                          const std::optional<std::filesystem::path>& target = std::nullopt,
                                          const SiteRebuild& rebuild = rebuild_site_data);

}  // namespace stimmwaage::cache
