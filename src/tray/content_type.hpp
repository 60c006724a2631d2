#pragma once

#include <filesystem>
#include <string_view>

namespace stimmwaage::tray {

// The content type of a site file by its extension (letter case ignored); texts are sent as
// UTF-8, which is what the export and the site's own files are written in.
std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace stimmwaage::tray
