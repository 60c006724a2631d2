/*
 * Checks how a font is chosen for the icon: by the order of a list of file names, passing over
 * files that cannot be loaded, and by the order of the folders searched. The tests copy real
 * Liberation faces under other names into a temporary folder, so the style name of the loaded font
 * tells which file was taken.
 */
#include "tray/icon_font.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.hpp"
#include "tray/font_folders.hpp"
#include "tray/gui_application.hpp"

namespace stimmwaage::tray {
namespace {

namespace fs = std::filesystem;

const fs::path LIBERATION = "/usr/share/fonts/truetype/liberation";

class IconFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::gui_application();
    // Skipping in SetUp keeps the test body from running, so install() can rely on both files.
    if (!fs::exists(LIBERATION / "LiberationSans-Bold.ttf") || !fs::exists(LIBERATION / "LiberationSans-Regular.ttf")) {
      GTEST_SKIP() << "fonts-liberation is not installed";
    }
  }
  // Installs a real font file under a name of the icon's list, in a subfolder as Linux does.
  void install(const std::string& source, const std::string& name) {
    // Creating the folders again is harmless, but copy_file throws when the target exists, so a
    // test can install a name only once.
    fs::create_directories(folder_ / "truetype" / "vendor");
    fs::copy_file(LIBERATION / source, folder_ / "truetype" / "vendor" / name);
  }
  QRawFont load(int size) { return load_font(size, {folder_.path()}); }

  testing::TempDir folder_;
};

// The faces are swapped on purpose: Bold can only come from arial.ttf, which therefore ranks
// before segoeuib.ttf. Adding arialbd.ttf as Regular then changes the result, so it ranks before
// arial.ttf, and a later load has to notice the new file.
TEST_F(IconFontTest, TheFirstFileOfTheListThatIsFoundIsLoadedAtTheSizeInPixels) {
  install("LiberationSans-Regular.ttf", "segoeuib.ttf");
  install("LiberationSans-Bold.ttf", "arial.ttf");
  const QRawFont arial = load(22);
  EXPECT_EQ(arial.styleName().toStdString(), "Bold");
  EXPECT_DOUBLE_EQ(arial.pixelSize(), 22.0);
  install("LiberationSans-Regular.ttf", "arialbd.ttf");
  EXPECT_EQ(load(22).styleName().toStdString(), "Regular");
}

// The broken file has the name that ranks first, so getting Regular shows that the search went on
// to the next name.
TEST_F(IconFontTest, AFileThatIsNoFontIsPassedOver) {
  fs::create_directories(folder_ / "broken");
  std::ofstream(folder_ / "broken" / "arialbd.ttf") << "not a font";
  install("LiberationSans-Regular.ttf", "arial.ttf");
  EXPECT_EQ(load(16).styleName().toStdString(), "Regular");
}

TEST_F(IconFontTest, OnLinuxLiberationSansBoldStandsInForArial) {
#ifdef _WIN32
  GTEST_SKIP();
#endif
  install("LiberationSans-Bold.ttf", "LiberationSans-Bold.ttf");
  const QRawFont font = load(16);
  EXPECT_EQ(font.familyName().toStdString(), "Liberation Sans");
  EXPECT_EQ(font.styleName().toStdString(), "Bold");
}

TEST(FontFoldersTest, SearchesFolderByFolderAndBelowEach) {
  testing::TempDir first;
  testing::TempDir second;
  fs::create_directories(first / "a" / "b");
  std::ofstream(first / "a" / "b" / "x.ttf") << "x";
  std::ofstream(second / "x.ttf") << "x";
  // The missing folder is skipped without an error. The match two levels down in the first folder
  // wins over the one at the top of the second, so folder order counts before depth.
  EXPECT_EQ(find_font_file("x.ttf", {first / "missing", first.path(), second.path()}), first / "a" / "b" / "x.ttf");
  EXPECT_EQ(find_font_file("x.ttf", {second.path(), first.path()}), second / "x.ttf");
  EXPECT_FALSE(find_font_file("y.ttf", {first.path(), second.path()}));
}

}  // namespace
}  // namespace stimmwaage::tray
