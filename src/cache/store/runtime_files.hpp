#pragma once

#include <filesystem>

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// Makes the runtime folders usable; each program calls it once at its start, before anything
// reads or writes below ROOT (safe to call again). On the first run the
// shipped "data" and "site" folders are copied from the resources into ROOT with their file
// times; a folder already in ROOT (or a file of that name) is never touched again, and
// nothing is copied when the resources are ROOT itself. Then the cache folder and the site's
// data folder are created when missing.
void ensure_runtime_files(const RuntimePaths& paths, const std::filesystem::path& resources);
// With the paths' own resource folder.
void ensure_runtime_files(const RuntimePaths& paths);

}  // namespace stimmwaage::cache
