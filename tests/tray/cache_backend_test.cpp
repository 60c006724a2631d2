/*
 * Runs the tray controller through one full story: the data folder is filled by a scrape, a check
 * finds a changed poll figure, the site is published, and the alert is acknowledged. The desktop
 * services are recorded, so their calls stay inside the test. Results arrive through the event
 * loop, which is why each step processes events until a condition holds, for at most 60 seconds.
 * The steps build on each other and cannot be reordered.
 */
#include "tray/cache_backend.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/monitor/monitor_status.hpp"
#include "cache/store/json_store.hpp"
#include "cache/monitor_fixture.hpp"
#include "tray/stimmwaage_tray_app.hpp"
#include "tray_fakes.hpp"

namespace stimmwaage::tray {
namespace {

const std::string BAYERN = "umfragen/landtage/bayern.htm";

// The controller on the real change check and publication, against an editable mirror.
class TrayOnTheCacheTest : public stimmwaage::testing::MonitorTest {
 protected:
  void SetUp() override {
    // An override replaces the base's SetUp, so it has to be called explicitly.
    MonitorTest::SetUp();
    // Qt needs its application object before the first widget is created.
    testing::qt_application();
    target_ = dir_.path() / "publish";
  }

  // The backend stays with the caller, who must keep it alive as long as the app; the test
  // declares it first, so it is destroyed last.
  std::unique_ptr<StimmwaageTrayApp> make_app(CacheBackend& backend) {
    ShellSettings settings;
    settings.site_domain = "stimmwaage.example";
    settings.public_site_url = "https://public.example/";
    // The same folder that the test gives to the backend, so the settings and the publication mean
    // one place.
    settings.publish_target = target_;
    settings.site_dir = paths_.site_dir;
    return std::make_unique<StimmwaageTrayApp>(TrayAppParts{backend, settings, recorder_.services()}, true);
  }

  std::string status_line(StimmwaageTrayApp& app) const {
    return app.main_window()->status_label->text().toStdString();
  }

  testing::RecordingServices recorder_;
  std::filesystem::path target_;
};

TEST_F(TrayOnTheCacheTest, AChangedFigureFoundByACheckIsPublishedAlertedAndAcknowledged) {
  scrape::run_scrape(paths_.data_dir, settings_.site, scrape_options());
  cache::LoadedSettings loaded;
  loaded.values = settings_;
  const ProgramSettings settings(loaded);
  CacheBackend backend(paths_, settings, steps_, target_);
  auto app = make_app(backend);
  app->launch();
  ASSERT_TRUE(testing::process_events_until([&] { return app->cache_ready(); }, 60000));
  EXPECT_EQ(cache::read_json(paths_.status_path, support::Json())["message"], "Bereit");
  // A first check makes the stored pages agree with the mirror's answers.
  app->check_now();
  // The line still reads "Bereit" before the check and "Prüfe ..." during it. Both must be gone,
  // or the wait could end before the check has.
  ASSERT_TRUE(testing::process_events_until([&] { return status_line(*app).find("Prüfe") == std::string::npos &&
                                                         status_line(*app) != "Bereit"; }, 60000));

  // Changes two cells of one poll, 36 to 35 and 16 to 17, and leaves the 15 between them. That
  // makes one data change with two differences, as the status and the window text below expect.
  site().replace(BAYERN, "<td>36 %</td><td>15 %</td><td>16 %</td>", "<td>35 %</td><td>15 %</td><td>17 %</td>");
  app->close_publish_window();
  app->check_now();
  ASSERT_TRUE(testing::process_events_until(
      [&] { return status_line(*app) == "1 relevante Datenänderung gefunden; Webseite veröffentlicht"; }, 60000))
      << status_line(*app);
  // The awaited status need not be the last thing posted; this delivers what is still queued
  // before the alert and the window are examined.
  testing::process_pending_events();
  EXPECT_TRUE(app->state().alert.load());
  ASSERT_NE(app->publish_window(), nullptr);
  // The window retells the entry as a person reads it: parliament, German date, the changes.
  EXPECT_EQ(app->publish_window()->summary_label->text().toStdString(),
            "Werte geändert: Landtag Bayern, 28.09.2023\nBayern | 28.09.2023 | GMS\nCSU 36 % → 35 %; Freie Wähler 16 % → 17 %");
  EXPECT_TRUE(app->publish_window()->online_button->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(target_ / "publish-log.json"));
  // In local time, as the site shows it, not the stored UTC stamp.
  EXPECT_THAT(app->main_window()->last_publish_label->text().toStdString(),
              ::testing::MatchesRegex(R"(Letzte Veröffentlichung: [0-9]{2}\.[0-9]{2}\.[0-9]{4}, [0-9]{2}:[0-9]{2} Uhr \| ok \| .*)"));

  app->acknowledge();
  EXPECT_EQ(cache::read_json(paths_.status_path, support::Json())["message"], "Änderungen quittiert");
  // The acknowledgement has to reach the copy in the site's data as well as the monitor's own
  // status file.
  EXPECT_EQ(cache::read_json(paths_.site_data_dir / "status.json", support::Json())["message"], "Änderungen quittiert");
  app->exit_app();
}

}  // namespace
}  // namespace stimmwaage::tray
