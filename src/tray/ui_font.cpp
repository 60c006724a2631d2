/*
 * Builds a font from one preferred family, or from the application's font where that family is
 * missing.
 */
#include "tray/ui_font.hpp"

#include <QApplication>
#include <QFontDatabase>

namespace stimmwaage::tray {

QFont ui_font(int point_size, bool bold) {
  static const QString family = QStringLiteral("Segoe UI");
  // QApplication::font() returns a copy, so size and weight are changed for the caller alone.
  QFont font = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

}  // namespace stimmwaage::tray
