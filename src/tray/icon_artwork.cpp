/*
 * Paints the icon back to front on one painter: tile and sheet, the letters, the chart and, for an
 * alert, the badge. Later shapes cover earlier ones, so the order of the calls in paint_icon is
 * part of the picture. Positions are mostly fractions of the edge length s, stroke widths and
 * radii come from Measures and colours from Palette, so one set of numbers serves every size.
 * make_icon supplies a transparent image and, if none is given, the font.
 */
#include "tray/icon_artwork.hpp"

#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "tray/icon_font.hpp"

namespace stimmwaage::tray {
namespace {

// tile_border and chart_line have no colour here, as they depend on the alert; palette_for must
// set both before anything is drawn.
struct Palette {
  QColor tile_fill{"#142419"};
  QColor tile_border;
  QColor sheet_fill{"#f6faf7"};
  QColor sheet_border{"#d5ded7"};
  QColor folded_corner{"#dbe5df"};
  QColor letters{"#17201a"};
  QColor ruled_lines{"#b9c8be"};
  QColor chart_underlay{"#0c1810"};
  QColor chart_line;
  QColor dot_border{"#ffffff"};
  QColor badge_fill{"#e44235"};
  QColor badge_border{"#fff0ec"};
};

Palette palette_for(bool alert) {
  Palette palette;
  palette.tile_border = QColor(alert ? "#f2b347" : "#9fc5ab");
  palette.chart_line = QColor(alert ? "#e44235" : "#2d7f5e");
  return palette;
}

// Widths and radii, all proportional to the edge length s.
struct Measures {
  explicit Measures(int s)
      : tile_radius(std::max(4, s / 8)),
        tile_border(std::max(2, s / 24)),
        sheet_radius(std::max(2, s / 18)),
        sheet_border(std::max(1, s / 64)),
        ruled_line(std::max(1, s / 42)),
        chart_underlay(std::max(4, s / 12)),
        chart_line(std::max(3, s / 18)),
        dot_radius(std::max(2, s / 28)),
        dot_border(std::max(1, s / 80)),
        badge_border(std::max(1, s / 48)),
        exclamation_bar(std::max(1, s / 40)) {}
  int tile_radius, tile_border, sheet_radius, sheet_border, ruled_line, chart_underlay, chart_line, dot_radius,
      dot_border, badge_border, exclamation_bar;
};

// Fractions of the edge length, x from the left and y from the top, so a smaller y is higher: the
// line climbs from 0.76 to 0.44 with a small dip at the middle point.
constexpr std::array<std::array<double, 2>, 5> CHART_POINTS{{{0.24, 0.76}, {0.36, 0.69}, {0.5, 0.72}, {0.64, 0.55}, {0.8, 0.44}}};

// Drawing coordinates name pixels, (0, 0) the top-left one; the painter's own coordinates
// name the pixels' corners, so a pixel's centre lies half a unit further on.
QPointF pixel(double x, double y) { return QPointF(x + 0.5, y + 0.5); }

// The box whose corner pixels are (x0, y0) and (x1, y1), both included.
QRectF corners(double x0, double y0, double x1, double y1) { return QRectF(QPointF(x0, y0), QPointF(x1 + 1, y1 + 1)); }

// A shape outlined inside its box: the outline colour fills the whole shape, the fill its
// inner part, so the outline never reaches outside the box.
void rounded_box(QPainter& painter, const QRectF& box, double radius, int border, const QColor& fill,
                 const QColor& outline) {
  // A pen would stroke along the edge, half of it outside the box; two filled shapes keep to the
  // box.
  painter.setPen(Qt::NoPen);
  painter.setBrush(outline);
  painter.drawRoundedRect(box, radius, radius);
  painter.setBrush(fill);
  // Taking the border off the radius keeps the outline equally wide round the corners: the tile at
  // s = 64 has radius 8 and border 2, so its inner radius is 6. The bound stops a border wider
  // than the radius from making it negative.
  const double inner = std::max(0.0, radius - border);
  painter.drawRoundedRect(box.adjusted(border, border, -border, -border), inner, inner);
}

void round_box(QPainter& painter, const QRectF& box, int border, const QColor& fill, const QColor& outline) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(outline);
  painter.drawEllipse(box);
  painter.setBrush(fill);
  painter.drawEllipse(box.adjusted(border, border, -border, -border));
}

// Takes drawing coordinates and moves them to pixel centres itself, so callers pass plain
// fractions of s, not results of pixel().
void line(QPainter& painter, const QColor& colour, int width, const QPointF& from, const QPointF& to) {
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  painter.drawLine(pixel(from.x(), from.y()), pixel(to.x(), to.y()));
}

void draw_paper(QPainter& painter, double s, const Measures& m, const Palette& p) {
  // Pixels 2 to s - 3 are covered, which leaves two transparent pixels on each side: at s = 64,
  // pixels 2 to 61.
  rounded_box(painter, corners(2, 2, s - 3, s - 3), m.tile_radius, m.tile_border, p.tile_fill, p.tile_border);
  rounded_box(painter, corners(0.24 * s, 0.17 * s, 0.78 * s, 0.82 * s), m.sheet_radius, m.sheet_border, p.sheet_fill,
              p.sheet_border);
  // The triangle's right angle lies on the sheet's top right corner, so it also covers the
  // rounding there; it must come after the sheet.
  const std::array<QPointF, 3> fold{pixel(0.66 * s, 0.17 * s), pixel(0.78 * s, 0.17 * s), pixel(0.78 * s, 0.29 * s)};
  painter.setPen(Qt::NoPen);
  painter.setBrush(p.folded_corner);
  painter.drawPolygon(fold.data(), static_cast<int>(fold.size()));
}

// "SW" centred on its ink box horizontally and on 0.35 s vertically, but placed by the
// text line's top (the ascender line) rather than by the ink's own top and left edge.
void draw_letters(QPainter& painter, double s, const QRawFont& font, const Palette& p) {
  const auto glyphs = font.glyphIndexesForString(QStringLiteral("SW"));
  const auto advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
  QList<QPointF> positions;
  QRectF ink;
  QPointF pen(0, 0);
  // The pen walks along the baseline: each glyph stands at the sum of the advances before it, and
  // ink grows to the union of the glyph boxes moved to those places. value(i) gives a zero advance
  // if the font returned too few, where an index would run past the end.
  for (qsizetype i = 0; i < glyphs.size(); ++i) {
    positions.append(pen);
    ink |= font.boundingRect(glyphs[i]).translated(pen);
    pen += advances.value(i);
  }
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  // Only the ink's width and height count here. With ink 22 wide and 12 high at s = 64, the line's
  // top left is (21, 22.4 - 6 = 16.4).
  const QPointF line_top((s - ink.width()) / 2, 0.35 * s - ink.height() / 2);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setPen(p.letters);
  // A glyph run is placed by its baseline, which lies one ascent below the line's top.
  painter.drawGlyphRun(line_top + QPointF(0, font.ascent()), run);
}

void draw_chart(QPainter& painter, double s, const Measures& m, const Palette& p) {
  line(painter, p.ruled_lines, m.ruled_line, {0.32 * s, 0.5 * s}, {0.69 * s, 0.5 * s});
  line(painter, p.ruled_lines, m.ruled_line, {0.32 * s, 0.6 * s}, {0.69 * s, 0.6 * s});
  std::array<QPointF, CHART_POINTS.size()> points;
  std::transform(CHART_POINTS.begin(), CHART_POINTS.end(), points.begin(),
                 [s](const auto& f) { return pixel(f[0] * s, f[1] * s); });
  painter.setBrush(Qt::NoBrush);
  // The wide dark stroke goes first and the coloured one over it, so a dark rim stays on both
  // sides: at s = 64, widths 5 and 3 leave one pixel each.
  for (const auto& [colour, width] : {std::pair{p.chart_underlay, m.chart_underlay}, std::pair{p.chart_line, m.chart_line}}) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
  const double r = m.dot_radius;
  for (const auto& f : CHART_POINTS) {
    const double x = f[0] * s;
    const double y = f[1] * s;
    // With both corner pixels included the dot is 2r + 1 wide: at s = 64, r = 2 gives 5 pixels, of
    // which the border of 1 leaves 3 for the fill.
    round_box(painter, corners(x - r, y - r, x + r, y + r), m.dot_border, p.chart_line, p.dot_border);
  }
}

void draw_badge(QPainter& painter, double s, const Measures& m, const Palette& p) {
  round_box(painter, corners(0.7 * s, 0.09 * s, 0.91 * s, 0.3 * s), m.badge_border, p.badge_fill, p.badge_border);
  line(painter, p.badge_border, m.exclamation_bar, {0.805 * s, 0.14 * s}, {0.805 * s, 0.23 * s});
  // The point of the exclamation mark is a single pixel at every size; at s = 64 it is (52, 17),
  // rounded from 51.52 and 16.96.
  painter.fillRect(QRect(static_cast<int>(std::lround(0.805 * s)), static_cast<int>(std::lround(0.265 * s)), 1, 1),
                   p.badge_border);
}

}  // namespace

// Edge lengths below 48 all give 11; 64 gives 16 and 88 gives 22.
int icon_letter_size(int size) { return std::max(11, size / 4); }

// The painter's hints, pen and brush stay changed afterwards; a caller that goes on drawing with
// it has to set or restore its own.
void paint_icon(QPainter& painter, bool alert, int size, const QRawFont& letters_font) {
  const Measures measures(size);
  const Palette palette = palette_for(alert);
  const double s = size;
  painter.setRenderHint(QPainter::Antialiasing, false);
  draw_paper(painter, s, measures, palette);
  draw_letters(painter, s, letters_font, palette);
  draw_chart(painter, s, measures, palette);
  if (alert) draw_badge(painter, s, measures, palette);
}

QImage make_icon(bool alert, int size, const QRawFont& letters_font) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and the drawing does not reach the outer edge, so the
  // image must be cleared first.
  image.fill(QColor(0, 0, 0, 0));
  QPainter painter(&image);
  paint_icon(painter, alert, size, letters_font);
  painter.end();
  return image;
}

QImage make_icon(bool alert, int size) { return make_icon(alert, size, load_font(icon_letter_size(size))); }

}  // namespace stimmwaage::tray
