#include "tray/shell_services.hpp"

#include <QDesktopServices>
#include <QPainter>
#include <QString>
#include <QUrl>

namespace stimmwaage::tray {

namespace {

// Stand-ins until the icon artwork, the preview server and the autostart entry are wired in.
QImage plain_icon(bool alert, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(2, 2, size - 4, size - 4, QColor("#142419"));
  painter.setPen(QColor(alert ? "#f2b347" : "#9fc5ab"));
  painter.drawRect(2, 2, size - 5, size - 5);
  return image;
}

}  // namespace

ShellServices default_shell_services() {
  ShellServices services;
  services.make_icon = plain_icon;
  services.find_port = [] { return 8765; };
  services.start_server = [](const std::filesystem::path&, int) -> ServerShutdown { return [] {}; };
  services.autostart.is_enabled = [] { return false; };
  services.autostart.set = [](bool) {};
  services.open_url = [](const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  };
  return services;
}

}  // namespace stimmwaage::tray
