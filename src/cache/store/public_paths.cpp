/*
 * Strips trailing separators before taking a folder's last name or searching a text for the path,
 * so "x/" and "x" give the same result.
 */
#include "cache/store/public_paths.hpp"

namespace stimmwaage::cache {

std::string public_folder_name(const std::filesystem::path& folder) {
  std::filesystem::path trimmed = folder;
  while (!trimmed.empty() && trimmed.filename().empty() && trimmed != trimmed.root_path()) trimmed = trimmed.parent_path();
  return trimmed.filename().string();
}

std::string without_local_path(std::string text, const std::filesystem::path& path, std::string_view shown) {
  std::string local = path.string();
  while (local.size() > 1 && (local.back() == '/' || local.back() == '\\')) local.pop_back();
  // An empty search text would match at every position and keep the loop going.
  if (local.empty()) return text;
  for (auto at = text.find(local); at != std::string::npos; at = text.find(local, at + shown.size())) {
    text.replace(at, local.size(), shown);
  }
  return text;
}

}  // namespace stimmwaage::cache
