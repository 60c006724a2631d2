/*
 * Finds the font for the icon's letters by walking an ordered list of file names through the given
 * folders, with the toolkit's default as the last resort.
 */
#include "tray/icon_font.hpp"

#include <QFont>
#include <QString>

#include "tray/font_folders.hpp"

namespace stimmwaage::tray {

std::vector<std::string_view> icon_font_files() {
  std::vector<std::string_view> files = {"arialbd.ttf", "arial.ttf", "segoeuib.ttf"};
#ifndef _WIN32
  files.push_back("LiberationSans-Bold.ttf");
#endif
  return files;
}

QRawFont load_font(int pixel_size, const std::vector<std::filesystem::path>& folders) {
  for (const auto file_name : icon_font_files()) {
    const auto file = find_font_file(file_name, folders);
    if (!file) continue;
    QRawFont font(QString::fromStdU16String(file->u16string()), pixel_size);
    // A file that is found but does not load counts as missing, and the next name is tried.
    if (font.isValid()) return font;
  }
  return QRawFont::fromFont(QFont());
}

QRawFont load_font(int pixel_size) { return load_font(pixel_size, system_font_folders()); }

}  // namespace stimmwaage::tray
