#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// A path as the runtime files keep it: relative to ROOT with "/" between the components, so
// that a root that is moved or copied still names its own files. A path outside ROOT stays
// as it is.
std::string stored_path(const RuntimePaths& paths, const std::filesystem::path& path);

// The file in this root that a kept path names. A relative path is joined onto ROOT; an
// absolute one under ROOT stands as it is. An absolute path outside ROOT (left by a root that
// was moved or copied, or written by an older version) is never used as such: it is taken by
// its place below its last "cache" or "data" folder, or else by its name in ROOT's cache
// folder, so that nothing is ever written into the old place.
std::filesystem::path resolve_stored_path(const RuntimePaths& paths, std::string_view stored);

}  // namespace stimmwaage::cache
