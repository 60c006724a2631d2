/*
 * Converts text between UTF-8 and QString; the length is passed along because a string_view need
 * not be null-terminated.
 */
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace stimmwaage::tray {

inline QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string std_text(const QString& text) { return text.toStdString(); }

}  // namespace stimmwaage::tray
