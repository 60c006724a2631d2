#pragma once

#include <atomic>

#include <QIcon>
#include <QSystemTrayIcon>

#include "tray/ui_poster.hpp"

namespace stimmwaage::tray {

// The tray icon's image, settable from any thread: the choice is one atomic value, and the
// icon itself is changed on the UI thread.
class TrayImage {
 public:
  TrayImage(QSystemTrayIcon& tray_icon, const UiPoster& poster, QIcon normal, QIcon alert);

  void set(bool alert_image);
  bool showing_alert() const { return showing_alert_.load(); }

 private:
  void apply();

  QSystemTrayIcon& tray_icon_;
  const UiPoster& poster_;
  QIcon normal_;
  QIcon alert_;
  std::atomic<bool> showing_alert_{false};
};

}  // namespace stimmwaage::tray
