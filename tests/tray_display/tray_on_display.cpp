// The tray icon in a real tray host and the main window on a real X display, with a
// screenshot kept for a person to look at. Started by run-with-display.sh.
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "tray/icon_artwork.hpp"
#include "tray/stimmwaage_tray_app.hpp"
#include "tray/tray_fakes.hpp"

namespace stimmwaage::tray {
namespace {

using namespace std::chrono_literals;

std::filesystem::path artefact_folder() {
  const char* folder = std::getenv("STIMMWAAGE_TEST_ARTIFACTS");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                              : std::filesystem::path(STIMMWAAGE_BINARY_DIR) / "test-artifacts";
}

// Whether some pixel of the area is within a small distance of the colour.
bool area_holds_colour(const QImage& image, const QRect& area, QColor colour) {
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) <= 24) {
        return true;
      }
    }
  }
  return false;
}

void save_screen(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(QString::fromStdString(file.string())));
  std::cout << "Screenshot: " << file.string() << '\n';
}

TEST(TrayOnDisplay, TheTrayHostShowsTheIconAndTheMainWindowComesUp) {
  testing::qt_application();
  ASSERT_TRUE(testing::process_events_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000))
      << "no tray host on " << std::getenv("DISPLAY");
  testing::FakeBackend backend;
  backend.label = "Letzte Veröffentlichung: noch keine";
  testing::RecordingServices recorder;
  ShellServices services = recorder.services();
  services.make_icon = [](bool alert, int size) { return make_icon(alert, size); };
  ShellSettings settings;
  settings.site_domain = "stimmwaage.example";
  settings.publish_target = "/srv/publish";
  ShellTimings timings;
  StimmwaageTrayApp app({backend, settings, services, timings}, false);
  app.launch();

  ASSERT_TRUE(testing::process_events_until([&] { return app.main_window()->isVisible() && app.cache_ready(); }));
  ASSERT_TRUE(testing::process_events_until([&] { return app.tray_icon().geometry().width() > 0; }, 15000));
  // Let the tray host and the window paint.
  testing::process_events_until([] { return false; }, 1500);

  const QRect tray_area = app.tray_icon().geometry();
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const auto folder = artefact_folder();
  std::filesystem::create_directories(folder);
  const auto file = folder / "tray_icon_and_main_window.png";
  ASSERT_TRUE(screen.save(QString::fromStdString(file.string())));
  std::cout << "Screenshot: " << file.string() << '\n';

  // The icon's dark tile in the tray, the window's header and its status line on the screen.
  EXPECT_TRUE(area_holds_colour(screen, tray_area, QColor("#142419"))) << "tray icon area " << tray_area.x() << ","
                                                                       << tray_area.y();
  const QRect window_area = app.main_window()->geometry();
  EXPECT_TRUE(area_holds_colour(screen, window_area, QColor("#142419")));
  EXPECT_TRUE(area_holds_colour(screen, window_area, QColor("#2d5f88")));
  EXPECT_EQ(app.main_window()->status_label->text().toStdString(), "Bereit");

  // The update-prompt test's second stage, for a look at the publish window.
  app.simulate_update_prompt();
  ASSERT_TRUE(testing::process_events_until([&] { return app.publish_window()->online_button->isEnabled(); }));
  testing::process_events_until([] { return false; }, 800);
  const auto publish_file = folder / "publish_window.png";
  ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(QString::fromStdString(publish_file.string())));
  std::cout << "Screenshot: " << publish_file.string() << '\n';
  app.close_publish_window();

  // The tray menu, opened where a right click on the icon opens it.
  app.tray_menu().popup(app.tray_icon().geometry().topLeft());
  ASSERT_TRUE(testing::process_events_until([&] { return app.tray_menu().isVisible(); }));
  testing::process_events_until([] { return false; }, 500);
  save_screen(folder / "tray_menu.png");
  app.tray_menu().hide();

  app.open_settings();
  ASSERT_TRUE(testing::process_events_until([&] { return app.settings_dialog() && app.settings_dialog()->isVisible(); }));
  app.settings_dialog()->site_url->setText("ftp://falsch.example/");
  app.settings_dialog()->save();
  testing::process_events_until([] { return false; }, 500);
  save_screen(folder / "settings_dialog.png");
  EXPECT_TRUE(app.settings_dialog()->problem_label->isVisible());
  app.exit_app();
}

// Started by run-with-display.sh without a tray host: the program sees that the desktop shows
// no tray icons, and the window takes over.
TEST(TrayOnDisplay, WithoutATrayHostTheWindowStaysTheProgramsFace) {
  testing::qt_application();
  testing::process_events_until([] { return false; }, 1000);
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  testing::FakeBackend backend;
  testing::RecordingServices recorder;
  ShellServices services = recorder.services();
  services.make_icon = [](bool alert, int size) { return make_icon(alert, size); };
  services.tray_available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  ShellSettings settings;
  settings.site_domain = "stimmwaage.example";
  StimmwaageTrayApp app({backend, settings, services, ShellTimings{}}, true);
  app.launch();
  ASSERT_TRUE(testing::process_events_until([&] { return app.main_window()->isVisible() && app.cache_ready(); }))
      << "--hidden is ignored";
  testing::process_events_until([] { return false; }, 800);
  save_screen(artefact_folder() / "main_window_without_tray.png");
  EXPECT_FALSE(app.tray_available());
  EXPECT_TRUE(app.main_window()->notes_label->isVisible());
  app.exit_app();
}

}  // namespace
}  // namespace stimmwaage::tray
