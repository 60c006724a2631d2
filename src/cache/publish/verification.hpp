#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// The files whose copies are checked by digest after a publication, relative to both folders.
// "update.json" and the installer only exist in a source that a release prepared.
inline constexpr std::array<std::string_view, 6> VERIFIED_FILES = {
    "index.html",  "data_bundle.js",   "data/summary.json",
    "update.json", "publish-log.json", "downloads/StimmwaageMonitorSetup.exe",
};

// How one verified file compares; the JSON form has the members in this order.
struct FileCheck {
  std::string file;  // relative to both folders
  bool ok = false;   // the target holds the source's bytes
  std::string source_sha256;
  std::optional<std::string> target_sha256;  // none when the target lacks the file
  bool target_exists = false;

  bool operator==(const FileCheck&) const = default;
};
using FileChecks = std::vector<FileCheck>;

support::Json to_json(const FileCheck& check);
support::Json to_json(const FileChecks& checks);

// One check for each verified file that the source holds, in the order above.
FileChecks verify_publish_files(const std::filesystem::path& source, const std::filesystem::path& target);

// How many of the checks did not pass.
int failed_check_count(const FileChecks& checks);

}  // namespace stimmwaage::cache
