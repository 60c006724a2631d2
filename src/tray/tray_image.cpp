#include "tray/tray_image.hpp"

namespace stimmwaage::tray {

TrayImage::TrayImage(QSystemTrayIcon& tray_icon, const UiPoster& poster, QIcon normal, QIcon alert)
    : tray_icon_(tray_icon), poster_(poster), normal_(std::move(normal)), alert_(std::move(alert)) {}

void TrayImage::set(bool alert_image) {
  // Setting the image that already shows would only make some tray hosts redraw.
  if (showing_alert_.exchange(alert_image) == alert_image) return;
  if (poster_.on_ui_thread()) {
    apply();
  } else {
    poster_.post([this] { apply(); });
  }
}

void TrayImage::apply() { tray_icon_.setIcon(showing_alert_.load() ? alert_ : normal_); }

}  // namespace stimmwaage::tray
