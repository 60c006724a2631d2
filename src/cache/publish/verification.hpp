#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The files whose copies are checked by digest after a publication, relative to both folders.
// "update.json" and the installer only exist in a source that a release prepared.
inline constexpr std::array<std::string_view, 6> VERIFIED_FILES = {
    "index.html",  "data_bundle.js",   "data/summary.json",
    "update.json", "publish-log.json", "downloads/StimmwaageMonitorSetup.exe",
};

// One check record (file, ok, source_sha256, target_sha256, target_exists) for each verified
// file that the source holds, in the order above.
support::Json verify_publish_files(const std::filesystem::path& source, const std::filesystem::path& target);

// How many of the check records did not pass.
int failed_check_count(const support::Json& checks);

}  // namespace stimmwaage::cache
