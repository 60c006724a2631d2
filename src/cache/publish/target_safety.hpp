#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// The user's home folder from the environment; none when it is not set.
std::optional<std::filesystem::path> home_folder();

// Why copying the source onto the target is refused: a target inside the source (or the
// source itself) would be copied into itself, and a mirror onto a folder that holds the
// source would delete the source. No value when the two lie apart. Links are resolved first.
std::optional<std::string> overlap_refusal(const std::filesystem::path& source, const std::filesystem::path& target);

// Why the target is refused as a publish target for this source: no folder given, the root
// of a file system, the home folder or a folder above it, the application folder or a folder
// above it, a place inside the program's data or cache folder, or an overlap with the source
// (when one is known). No value when it may be used.
std::optional<std::string> publish_target_refusal(const RuntimePaths& paths,
                                                  const std::optional<std::filesystem::path>& source,
                                                  const std::filesystem::path& target,
                                                  const std::optional<std::filesystem::path>& home = home_folder());

// Throws PublishRefused with the reason when the target is refused.
void refuse_unsafe_publish_target(const RuntimePaths& paths, const std::filesystem::path& source,
                                  const std::filesystem::path& target);

}  // namespace stimmwaage::cache
