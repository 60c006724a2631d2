#pragma once

#include <QRawFont>

#include <filesystem>
#include <string_view>
#include <vector>

namespace stimmwaage::tray {

// The font files tried for the icon's letters, in order: Arial Bold, Arial, Segoe UI Bold,
// and on Linux then Liberation Sans Bold, which has Arial's metrics.
std::vector<std::string_view> icon_font_files();

// The first of the icon font files found in the folders, loaded at the size in pixels;
// when none loads, the toolkit's default font at its own default size.
QRawFont load_font(int pixel_size, const std::vector<std::filesystem::path>& folders);
// The same in the platform's font folders.
QRawFont load_font(int pixel_size);

}  // namespace stimmwaage::tray
