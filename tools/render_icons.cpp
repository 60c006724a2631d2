// stimmwaage_render_icons FOLDER SIZE...: the program's own icon (the tray's normal image)
// drawn at each edge length into FOLDER/<SIZE>x<SIZE>/apps/stimmwaage-monitor.png, and as a
// vector drawing into FOLDER/scalable/apps/stimmwaage-monitor.svg: the layout of an icon theme
// such as hicolor, under the name that the desktop entries give.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tray/icon_artwork.hpp"
#include "tray/icon_font.hpp"
#include "tray/xdg_autostart.hpp"

namespace {

namespace fs = std::filesystem;

// The edge length the vector drawing is laid out at; viewers scale it from there.
constexpr int SCALABLE_SIZE = 256;

fs::path icon_file(const fs::path& folder, const std::string& size_folder, const char* extension) {
  const fs::path file = folder / size_folder / "apps" / (std::string(stimmwaage::tray::ICON_NAME) + extension);
  fs::create_directories(file.parent_path());
  return file;
}

bool write_scalable(const fs::path& file) {
  QSvgGenerator svg;
  svg.setFileName(QString::fromStdString(file.string()));
  svg.setSize(QSize(SCALABLE_SIZE, SCALABLE_SIZE));
  svg.setViewBox(QRect(0, 0, SCALABLE_SIZE, SCALABLE_SIZE));
  svg.setTitle(QStringLiteral("Stimmwaage Monitor"));
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  stimmwaage::tray::paint_icon(painter, false, SCALABLE_SIZE,
                               stimmwaage::tray::load_font(stimmwaage::tray::icon_letter_size(SCALABLE_SIZE)));
  return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: stimmwaage_render_icons FOLDER SIZE...\n";
    return 2;
  }
  // Nothing is shown; the letters' font still needs the toolkit's font database.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  const fs::path folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::cerr << "stimmwaage_render_icons: not a size: " << argv[i] << "\n";
      return 2;
    }
    const std::string edge = std::to_string(size);
    const fs::path file = icon_file(folder, edge + "x" + edge, ".png");
    if (!stimmwaage::tray::make_icon(false, size).save(QString::fromStdString(file.string()), "PNG")) {
      std::cerr << "stimmwaage_render_icons: cannot write " << file.string() << "\n";
      return 1;
    }
  }
  const fs::path scalable = icon_file(folder, "scalable", ".svg");
  if (!write_scalable(scalable)) {
    std::cerr << "stimmwaage_render_icons: cannot write " << scalable.string() << "\n";
    return 1;
  }
  return 0;
}
