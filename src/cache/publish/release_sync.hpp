#pragma once

#include <filesystem>

#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

// The folder to publish from. When the release folder exists (the program never creates it),
// the site folder is first copied into it, adding and replacing files and removing nothing,
// so that what only a release brings along (the installer, "update.json") stays; then the
// release folder is the source. Otherwise the site folder itself, and nothing is copied.
std::filesystem::path sync_release_website(const RuntimePaths& paths);

// The folder that sync_release_website publishes from, without copying anything: the release
// folder when it exists, else the site folder.
std::filesystem::path publish_source_folder(const RuntimePaths& paths);

// Whether a publish without its own mirror choice makes the target an exact copy: as the
// settings' "mirror" says, else exactly when a release folder exists.
bool mirrors_by_default(const RuntimePaths& paths, const Settings& settings);

}  // namespace stimmwaage::cache
