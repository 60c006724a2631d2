#pragma once

#include <QGuiApplication>

#include "tray/leak_suppressions.hpp"

namespace stimmwaage::testing {

// The one application object that drawing text needs, made on first use and kept for the
// test program's life. It is never destroyed: destroying it after main has returned meets
// Qt's own statics already gone (under ThreadSanitizer that ends the program with a crash).
inline QGuiApplication& gui_application() {
  static int argc = 1;
  static char name[] = "stimmwaage-tray-test";
  static char* argv[] = {name, nullptr};
  static auto* application = new QGuiApplication(argc, argv);
  return *application;
}

}  // namespace stimmwaage::testing
