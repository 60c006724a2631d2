#pragma once

#include <QFont>

namespace stimmwaage::tray {

// "Segoe UI" at the size where it is installed, else the platform's UI font at that size.
QFont ui_font(int point_size, bool bold = false);

}  // namespace stimmwaage::tray
