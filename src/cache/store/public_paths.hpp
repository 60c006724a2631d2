#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace stimmwaage::cache {

// What the public site may say about a local folder: its last name only ("stimmwaage-public"
// for /home/anna/stimmwaage-public), never the absolute path.
std::string public_folder_name(const std::filesystem::path& folder);

// The text with every mention of the local path replaced by `shown`.
std::string without_local_path(std::string text, const std::filesystem::path& path, std::string_view shown);

}  // namespace stimmwaage::cache
