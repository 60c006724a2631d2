#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace stimmwaage::tray {

// The folders where this platform keeps installed font files, in the order to search them:
// the Windows font folder (and the user's own), or on Linux the user's and then the system's
// font folders, which hold their files in subfolders.
std::vector<std::filesystem::path> system_font_folders();

// The first file of that exact name in the folders or anywhere below them.
std::optional<std::filesystem::path> find_font_file(std::string_view file_name,
                                                    const std::vector<std::filesystem::path>& folders);

}  // namespace stimmwaage::tray
