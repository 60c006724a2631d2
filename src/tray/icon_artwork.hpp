#pragma once

#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace stimmwaage::tray {

inline constexpr int TRAY_ICON_SIZE = 64;
inline constexpr int WINDOW_ICON_SIZE = 128;
inline constexpr int LOGO_SIZE = 88;

// The program's icon drawn at an edge length: a dark rounded tile with a sheet of paper, the
// letters "SW", two ruled lines and a line chart; the alert variant recolours the tile's
// border and the chart and adds a red badge with an exclamation mark. Shapes have hard
// pixel edges, only the letters are smoothed. The letters come from load_font.
QImage make_icon(bool alert = false, int size = TRAY_ICON_SIZE);
// The same with the letters in the given font.
QImage make_icon(bool alert, int size, const QRawFont& letters_font);

// The drawing of make_icon on any paint device of that edge length (an image, or a vector
// drawing such as an SVG file), which starts out transparent.
void paint_icon(QPainter& painter, bool alert, int size, const QRawFont& letters_font);

// The letter size in pixels for an edge length.
int icon_letter_size(int size);

}  // namespace stimmwaage::tray
