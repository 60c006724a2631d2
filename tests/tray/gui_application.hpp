#pragma once

#include <QGuiApplication>

namespace stimmwaage::testing {

// The one application object that drawing text needs, made on first use and kept for the
// test program's life.
inline QGuiApplication& gui_application() {
  static int argc = 1;
  static char name[] = "stimmwaage-tray-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
  return application;
}

}  // namespace stimmwaage::testing
