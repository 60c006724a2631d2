// stimmwaage_render_icons FOLDER SIZE...: the program's own icon (the tray's normal image)
// drawn at each edge length into FOLDER/<SIZE>x<SIZE>/apps/stimmwaage-monitor.png, the layout
// of an icon theme such as hicolor, under the name that the desktop entries give.
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tray/icon_artwork.hpp"
#include "tray/xdg_autostart.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: stimmwaage_render_icons FOLDER SIZE...\n";
    return 2;
  }
  // Nothing is shown; the letters' font still needs the toolkit's font database.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  const std::filesystem::path folder = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::cerr << "stimmwaage_render_icons: not a size: " << argv[i] << "\n";
      return 2;
    }
    const std::string edge = std::to_string(size);
    const std::filesystem::path file =
        folder / (edge + "x" + edge) / "apps" / (std::string(stimmwaage::tray::ICON_NAME) + ".png");
    std::filesystem::create_directories(file.parent_path());
    if (!stimmwaage::tray::make_icon(false, size).save(QString::fromStdString(file.string()), "PNG")) {
      std::cerr << "stimmwaage_render_icons: cannot write " << file.string() << "\n";
      return 1;
    }
  }
  return 0;
}
