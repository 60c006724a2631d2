/*
 * Checks the drawn icon pixel by pixel: its transparent rim, the colour of its parts, and what the
 * alert variant changes. The parameterised tests run once per icon size and turn fractions of the
 * side into pixels with at(), so one set of positions fits each size. The colours above the
 * fixture are compared exactly, so sampled points have to lie clear of smoothed edges. A last test
 * draws the letters without a font file and counts dark pixels instead.
 */
#include "tray/icon_artwork.hpp"

#include <QColor>
#include <QFont>
#include <QRect>

#include <gtest/gtest.h>

#include <cmath>

#include "tray/gui_application.hpp"
#include "tray/icon_font.hpp"

namespace stimmwaage::tray {
namespace {

const QColor TILE_FILL("#142419");
const QColor TILE_BORDER("#9fc5ab");
const QColor ALERT_TILE_BORDER("#f2b347");
const QColor SHEET_FILL("#f6faf7");
const QColor LETTERS("#17201a");
const QColor RULED_LINES("#b9c8be");
const QColor CHART("#2d7f5e");
const QColor ALERT_CHART("#e44235");
const QColor BADGE_FILL("#e44235");
const QColor BADGE_MARK("#fff0ec");

class IconArtworkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { testing::gui_application(); }
  int s() const { return GetParam(); }
  // Rounds to the nearest pixel: at size 64, 0.7 gives 44.8 and so 45, while 0.17 gives 10.88 and
  // so 11.
  int at(double fraction) const { return static_cast<int>(std::lround(fraction * s())); }
  QColor colour(const QImage& image, int x, int y) const { return image.pixelColor(x, y); }
  // QRect's bottom() and right() are the last row and column inside the area, hence the <= in both
  // loops. A pixel blended with its neighbour does not count.
  int count(const QImage& image, const QRect& area, const QColor& wanted) const {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) found += image.pixelColor(x, y) == wanted;
    }
    return found;
  }
};

TEST_P(IconArtworkTest, IsASquareWithAlphaWhoseTwoPixelRimStaysTransparent) {
  for (const bool alert : {false, true}) {
    const QImage image = make_icon(alert, s());
    ASSERT_EQ(image.size(), QSize(s(), s()));
    EXPECT_TRUE(image.hasAlphaChannel());
    for (int y = 0; y < s(); ++y) {
      for (int x = 0; x < s(); ++x) {
        if (x >= 2 && y >= 2 && x < s() - 2 && y < s() - 2) continue;
        // Zero means that alpha and colour are both zero, not merely that the pixel is
        // see-through.
        EXPECT_EQ(image.pixel(x, y), 0u) << "alert " << alert << " at " << x << "," << y;
      }
    }
  }
}

TEST_P(IconArtworkTest, TileSheetLettersLinesAndChartShowTheirColours) {
  const QImage image = make_icon(false, s());
  // Integer division keeps the border at 2 pixels until the side reaches 72, where 72 / 24 = 3.
  const int border = std::max(2, s() / 24);
  const int middle = s() / 2;
  for (int i = 0; i < border; ++i) {
    EXPECT_EQ(colour(image, 2 + i, middle), TILE_BORDER) << i;
    EXPECT_EQ(colour(image, s() - 3 - i, middle), TILE_BORDER) << i;
    EXPECT_EQ(colour(image, middle, 2 + i), TILE_BORDER) << i;
  }
  EXPECT_EQ(colour(image, 2 + border, middle), TILE_FILL);
  EXPECT_EQ(colour(image, 2, 2).alpha(), 0) << "the tile's corners are rounded";
  EXPECT_EQ(colour(image, at(0.7), at(0.75)), SHEET_FILL);
  EXPECT_GT(count(image, QRect(at(0.24), at(0.17), at(0.54), at(0.25)), LETTERS), s() / 2);
  // The strip is one pixel wide and crosses the ruled lines from above, so the test need not know
  // their exact rows. At size 64 it is column 29, rows 35 to 40.
  EXPECT_GT(count(image, QRect(at(0.45), at(0.55), 1, at(0.1)), RULED_LINES), 0);
  for (const auto& [x, y] : {std::pair{0.24, 0.76}, {0.36, 0.69}, {0.5, 0.72}, {0.64, 0.55}, {0.8, 0.44}}) {
    EXPECT_EQ(colour(image, at(x), at(y)), CHART) << x << "," << y;
  }
}

TEST_P(IconArtworkTest, AlertDiffersOnlyInTileBorderChartAndBadge) {
  const QImage normal = make_icon(false, s());
  const QImage alert = make_icon(true, s());
  // Both corners belong to the rectangle, which is one pixel wider than the badge on each side. At
  // size 64 it covers columns 44 to 59 and rows 5 to 20, clear of the tile border.
  const QRect badge(QPoint(at(0.7) - 1, at(0.09) - 1), QPoint(at(0.91) + 1, at(0.3) + 1));
  int border_changes = 0;
  int chart_changes = 0;
  for (int y = 0; y < s(); ++y) {
    for (int x = 0; x < s(); ++x) {
      const QColor before = colour(normal, x, y);
      const QColor after = colour(alert, x, y);
      if (before == after || badge.contains(x, y)) continue;
      // Both the old and the new colour must match, so a blended edge pixel that changes fails the
      // test.
      const bool border = before == TILE_BORDER && after == ALERT_TILE_BORDER;
      const bool chart = before == CHART && after == ALERT_CHART;
      border_changes += border;
      chart_changes += chart;
      EXPECT_TRUE(border || chart) << x << "," << y << " " << before.name().toStdString() << " -> "
                                   << after.name().toStdString();
    }
  }
  EXPECT_GT(border_changes, 4 * s());
  EXPECT_GT(chart_changes, s());
  // At size 64 the mark is sampled in column 52: the bar in row 12, the gap in row 16 and the dot
  // in row 17. Gap and dot are neighbouring rows, so a small shift in the drawing shows here.
  EXPECT_EQ(colour(alert, at(0.74), at(0.195)), BADGE_FILL);
  EXPECT_EQ(colour(alert, at(0.805), at(0.18)), BADGE_MARK);
  EXPECT_EQ(colour(alert, at(0.805), at(0.265)), BADGE_MARK);
  EXPECT_EQ(colour(alert, at(0.805), at(0.25)), BADGE_FILL) << "the mark's dot stands apart from its bar";
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconArtworkTest, ::testing::Values(TRAY_ICON_SIZE, LOGO_SIZE, WINDOW_ICON_SIZE));

TEST(IconArtworkDefaultFontTest, WithoutAnyFontFileTheLettersUseTheDefaultFontAtItsOwnSize) {
  testing::gui_application();
  // The empty folder list leaves no font file to find. The size asked for is then not applied, as
  // the next comparison with the default font shows.
  const QRawFont fallback = load_font(icon_letter_size(64), {});
  ASSERT_TRUE(fallback.isValid());
  EXPECT_EQ(fallback.pixelSize(), QRawFont::fromFont(QFont()).pixelSize());
  const QImage image = make_icon(false, 64, fallback);
  // A thin default face is mostly smoothed edges, so count ink rather than the exact colour.
  int ink = 0;
  for (int y = 13; y < 29; ++y) {
    // The tile is as dark as the letters, so this window has to stay on the light sheet or the
    // tile would count as ink.
    for (int x = 17; x < 38; ++x) ink += image.pixelColor(x, y).lightness() < 128;
  }
  EXPECT_GT(ink, 10);
}

}  // namespace
}  // namespace stimmwaage::tray
