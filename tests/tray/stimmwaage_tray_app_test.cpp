/*
 * Drives the tray application's windows, menu and settings dialog against a fake backend and
 * recorded services. Longer work runs on a worker thread and its results reach the labels through
 * the Qt event loop, so the tests turn that loop until a label or call count shows the outcome. A
 * gate inside a backend callback holds the worker at a known point, and a settable clock moves the
 * schedule without waiting. Tests that run a check or publish first launch the app and wait until
 * the cache is ready.
 */
#include "tray/stimmwaage_tray_app.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QThread>

#include <gtest/gtest.h>

#include "tray_fakes.hpp"

namespace stimmwaage::tray {
namespace {

using namespace std::chrono_literals;
using testing::check_result;
using testing::FakeBackend;
using testing::process_events_until;
using testing::process_pending_events;
using testing::RecordingServices;

std::string text_of(const QLabel* label) { return label->text().toStdString(); }

// Holds the fakes shared by the app and the test. Each test keeps its app in a local variable, so
// the app is destroyed before these members, which it still uses while it shuts down.
class TrayAppTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is built, and this constructor runs
  // before the test body.
  TrayAppTest() { testing::qt_application(); }

  std::unique_ptr<StimmwaageTrayApp> make_app(bool start_hidden = false) {
    ShellSettings settings;
    settings.site_domain = "stimmwaage.example";
    settings.public_site_url = "https://public.example/site/";
    settings.publish_target = "/srv/publish";
    settings.site_dir = "/srv/site";
    // Delays of a few milliseconds let the real timers fire within a test. Tests that sleep or
    // wait for a phase to end depend on these values.
    ShellTimings timings;
    timings.show_delay = 10ms;
    timings.blink_period = 20ms;
    timings.schedule_wake = 20ms;
    timings.topmost_phase = 30ms;
    timings.test_prompt_second_stage = 50ms;
    // The clock is read anew at each call, so storing a new time in the fixture moves the app's
    // schedule. The lambda captures the fixture, which therefore has to outlive the app.
    TrayAppParts parts{backend, settings, recorder.services(), timings, [this] { return clock.load(); }};
    return std::make_unique<StimmwaageTrayApp>(std::move(parts), start_hidden);
  }

  FakeBackend backend;
  RecordingServices recorder;
  // Time stands still at this value until a test stores another one, which keeps the countdown
  // texts exact.
  std::atomic<WallTime> clock{WallTime{} + std::chrono::hours(480000)};
};

TEST_F(TrayAppTest, TheConstructorBuildsTheHiddenWindowTheTrayIconAndItsMenuWithoutStartingAnything) {
  // Set before the app is built, because the constructor already asks the backend for this label.
  backend.label = "Letzte Veröffentlichung: 01.03.2025 10:01 | ok";
  auto app = make_app();
  MainWindow* window = app->main_window();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->windowTitle().toStdString(), "Stimmwaage Monitor");
  EXPECT_EQ(window->size(), QSize(780, 340));
  EXPECT_EQ(window->minimumSize(), QSize(700, 315));
  EXPECT_EQ(text_of(window->status_label), "Initialisiere Cache ...");
  EXPECT_EQ(text_of(window->next_label), "");
  EXPECT_EQ(text_of(window->autostart_label), "");
  EXPECT_EQ(text_of(window->last_check_label), "Letzte Prüfung: noch keine");
  EXPECT_EQ(text_of(window->url_label), "http://127.0.0.1:8765/");
  // The window itself is hidden, so isVisible() would be false for every child. isVisibleTo() asks
  // whether the label would show along with its window.
  EXPECT_FALSE(window->notes_label->isVisibleTo(window));
  EXPECT_EQ(text_of(window->last_publish_label), "Letzte Veröffentlichung: 01.03.2025 10:01 | ok");
  // The complete call list is compared: building the app asks for the publish label and does
  // nothing else with the backend.
  EXPECT_EQ(backend.calls(), std::vector<std::string>{"format_publish_label"});

  std::vector<std::string> buttons;
  // The order matters beyond the layout: other tests reach the buttons by index, such as 2 for
  // publishing, 5 for autostart and 7 for minimising.
  for (auto* button : window->buttons) buttons.push_back(button->text().toStdString());
  EXPECT_EQ(buttons, (std::vector<std::string>{"Auswertung öffnen", "Jetzt prüfen", "Jetzt veröffentlichen",
                                                "Update-Meldung testen", "Änderungen quittieren", "Autostart ein/aus",
                                                "Einstellungen …", "In Tray minimieren", "Beenden"}));
  // The toolkit's own tooltips; the autostart one names the platform's autostart.
  for (auto* button : window->buttons) EXPECT_FALSE(button->toolTip().isEmpty()) << button->text().toStdString();
  EXPECT_EQ(window->buttons[5]->toolTip().toStdString(),
            "Autostart beim Anmelden (~/.config/autostart) für den Stimmwaage Monitor umschalten");
  std::vector<std::string> items;
  // Separators are kept as "---" so that the grouping of the menu is checked along with its order.
  for (auto* action : app->tray_menu().actions()) items.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Auswertung öffnen", "---", "Jetzt prüfen", "Jetzt veröffentlichen",
                                              "Update-Meldung testen", "Änderungen quittieren", "---", "Autostart",
                                              "Einstellungen …", "Fenster anzeigen", "---", "Beenden"}));
  EXPECT_TRUE(app->autostart_action().isCheckable());
  EXPECT_EQ(app->tray_menu().defaultAction()->text().toStdString(), "Auswertung öffnen");
  EXPECT_EQ(app->tray_icon().toolTip().toStdString(), "Stimmwaage Monitor");
  EXPECT_EQ(app->tray_icon().objectName().toStdString(), "StimmwaageMonitor");
  EXPECT_FALSE(app->tray_icon().isVisible());
  EXPECT_EQ(recorder.server_starts, 0);
}

TEST_F(TrayAppTest, LaunchShowsTheWindowFirstPreparesTheCacheOnTheWorkerThenServesAndSchedules) {
  recorder.autostart_enabled = true;
  testing::Gate initialised;
  // Starts as true, so the later check fails both when the callback runs on the UI thread and when
  // it never runs.
  std::atomic<bool> on_ui_thread{true};
  backend.initialize = [&] {
    on_ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    initialised.arrive_and_wait();
  };
  auto app = make_app();
  app->launch();
  MainWindow* window = app->main_window();
  EXPECT_EQ(text_of(window->status_label), "Cache wird vorbereitet …");
  EXPECT_EQ(text_of(window->autostart_label), "Autostart: aktiv");
  EXPECT_TRUE(app->autostart_action().isChecked());
  EXPECT_EQ(text_of(window->next_label), "Nächste automatische Prüfung in 03:00:00");
  // The window comes up while the cache is still being prepared.
  EXPECT_TRUE(process_events_until([&] { return window->isVisible(); }));
  // Blocks the UI thread until the worker is inside the callback. The thread flag is stored before
  // the arrival, so it can be read from here on. If the cache were prepared on the UI thread, the
  // test would not get this far.
  initialised.wait_for_arrival();
  EXPECT_FALSE(on_ui_thread.load());
  // The worker is still held at the gate, so a server start counted here would have come before
  // the cache was ready.
  EXPECT_EQ(recorder.server_starts, 0);
  initialised.open();
  EXPECT_TRUE(process_events_until([&] { return text_of(window->status_label) == "Bereit"; }));
  EXPECT_EQ(recorder.server_starts, 1);

  // The interval is three hours, so one second later the countdown reads 02:59:59.
  clock = clock.load() + 1s;
  EXPECT_TRUE(process_events_until([&] { return text_of(window->next_label) == "Nächste automatische Prüfung in 02:59:59"; }));
  // Once due, the schedule's check runs, and the countdown stays at zero until it completes.
  testing::Gate gate;
  // Replaced before the clock jumps, so that the scheduled check is certain to meet the gate.
  backend.check = [&] {
    gate.arrive_and_wait();
    return check_result(0, 0, 0);
  };
  // One second and four hours after launch lies beyond the three hour interval, so the check is
  // due.
  clock = clock.load() + 4h;
  // The schedule is a timer of the UI event loop.
  ASSERT_TRUE(process_events_until([&] { return backend.count("check_for_page_changes") == 1; }));
  EXPECT_TRUE(process_events_until([&] { return text_of(window->next_label) == "Nächste automatische Prüfung in 00:00:00"; }));
  gate.open();
  // The next interval counts from the completed check. The clock has not moved since the jump, so
  // the full three hours are shown.
  EXPECT_TRUE(process_events_until([&] { return text_of(window->next_label) == "Nächste automatische Prüfung in 03:00:00"; }));
  EXPECT_TRUE(process_events_until([&] { return text_of(window->status_label) == "Keine Änderungen gefunden"; }));
  // Only the text around the time is compared, not the time of day itself.
  EXPECT_NE(text_of(window->last_check_label).find("Letzte Prüfung: "), std::string::npos);
  EXPECT_NE(text_of(window->last_check_label).find(" Uhr"), std::string::npos) << text_of(window->last_check_label);

  app->exit_app();
  EXPECT_EQ(recorder.server_shutdowns, 1);
  // The window is gone as soon as exit_app() returns, so the pointer taken above must not be used
  // any more.
  EXPECT_EQ(app->main_window(), nullptr);
}

TEST_F(TrayAppTest, AFirstReadOfTheSiteShowsItsProgressInTheStatusLineUntilTheCacheIsReady) {
  backend.progress_texts = {"Erste Abfrage der Umfrageseiten … 12 von 35"};
  testing::Gate initialised;
  // The gate keeps "Bereit" from replacing the progress text before the event loop has shown it.
  backend.initialize = [&] { initialised.arrive_and_wait(); };
  auto app = make_app();
  app->launch();
  initialised.wait_for_arrival();
  EXPECT_TRUE(process_events_until([&] {
    return text_of(app->main_window()->status_label) == "Erste Abfrage der Umfrageseiten … 12 von 35";
  }));
  initialised.open();
  EXPECT_TRUE(process_events_until([&] { return text_of(app->main_window()->status_label) == "Bereit"; }));
  app->exit_app();
}

TEST_F(TrayAppTest, AFailedStartShowsItsReasonAndKeepsTheWindowWithoutServerOrSchedule) {
  // Thrown on the worker; the message has to reach the status line behind its prefix instead of
  // ending the program.
  backend.initialize = [] { throw std::runtime_error("Missing database: /root/data/stimmwaage.sqlite"); };
  auto app = make_app();
  app->launch();
  EXPECT_TRUE(process_events_until([&] {
    return text_of(app->main_window()->status_label) ==
           "Start fehlgeschlagen: Missing database: /root/data/stimmwaage.sqlite";
  }));
  EXPECT_EQ(recorder.server_starts, 0);
  EXPECT_FALSE(app->cache_ready());
}

TEST_F(TrayAppTest, EndingDuringACheckStopsItAtItsNextPageJoinsTheWorkerAndStopsTheServer) {
  std::atomic<bool> check_returned{false};
  backend.check = [&] {
    // Stands for the page loop: it asks before each page whether the program is ending.
    while (!backend.stop_requested.load()) std::this_thread::sleep_for(1ms);
    check_returned = true;
    return check_result(0, 0, 0);
  };
  auto app = make_app();
  app->launch();
  // A check is asked for only once the cache is ready; the tests that call check_now() wait for
  // this first.
  ASSERT_TRUE(process_events_until([&] { return app->cache_ready(); }));
  app->check_now();
  // The check must have begun before the exit; otherwise the test would not cover ending in the
  // middle of one.
  ASSERT_TRUE(process_events_until([&] { return backend.count("check_for_page_changes") == 1; }));
  app->exit_app();
  // Read straight after exit_app() without turning the event loop: the flag can be relied on here
  // only because the worker was joined.
  EXPECT_TRUE(check_returned.load()) << "the worker was joined";
  EXPECT_EQ(recorder.server_shutdowns, 1);
  EXPECT_TRUE(app->state().stop_event.is_set());
  // A call after the end has to be harmless: it must neither fail nor add to the count of checks.
  app->check_now();
  process_pending_events();
  EXPECT_EQ(backend.count("check_for_page_changes"), 1u) << "nothing runs after the end";
}

TEST_F(TrayAppTest, StartedHiddenTheWindowStaysHiddenUntilShown) {
  auto app = make_app(true);
  app->launch();
  // Longer than the show delay of 10 ms, so a timer that showed the window would have fired by the
  // next event round.
  std::this_thread::sleep_for(30ms);
  process_pending_events();
  EXPECT_FALSE(app->main_window()->isVisible());
  app->menu_show();
  EXPECT_FALSE(app->main_window()->isVisible());  // the menu only posts
  process_pending_events();
  EXPECT_TRUE(app->main_window()->isVisible());
  app->exit_app();
}

TEST_F(TrayAppTest, ClosingOrMinimisingTheWindowHidesItAndTheProgramKeepsRunning) {
  auto app = make_app();
  app->show_window();
  MainWindow* window = app->main_window();
  ASSERT_TRUE(window->isVisible());
  // Closing only hides the window. The object stays alive, so the same pointer serves for the rest
  // of the test until the program ends.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_NE(app->main_window(), nullptr);

  app->show_window();
  window->showMinimized();
  // The change to minimised arrives as an event, so hiding follows only after the loop has turned.
  EXPECT_TRUE(process_events_until([&] { return !window->isVisible(); }));
  app->show_window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());

  // "Beenden" in the window ends the program, once the click is over.
  window->buttons.back()->click();
  EXPECT_NE(app->main_window(), nullptr);
  process_pending_events();
  EXPECT_EQ(app->main_window(), nullptr);
  EXPECT_TRUE(app->state().stop_event.is_set());
}

TEST_F(TrayAppTest, ThePublishWindowShowsEachStageWithItsButtonsAndComesUpTopmostOnlyAtFirst) {
  auto app = make_app();
  const cache::ChangeEntries entries = testing::entries_of("page_changed", 1);
  app->show_publish_status_window(entries, "Webseite wird gebaut und veröffentlicht ...", PublishStage::building,
                                  std::nullopt);
  PublishWindow* window = app->publish_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Update – Stimmwaage Monitor");
  // As wide as before and as tall as its text: no empty band above the buttons.
  EXPECT_EQ(window->width(), 560);
  EXPECT_EQ(window->minimumWidth(), 520);
  // The layout states the height its wrapped text needs at a width of 560; one pixel is left for
  // rounding.
  EXPECT_LE(window->height(), window->layout()->totalHeightForWidth(560) + 1);
  EXPECT_LT(window->height(), 300);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(text_of(window->summary_label), "page_changed 1\nHTML-Inhalt geändert");
  EXPECT_EQ(text_of(window->status_label), "Status: Webseite wird gebaut und veröffentlicht ...");
  // Reads the palette at each call, so the same lambda serves all three stages.
  const auto status_colour = [&] { return window->status_label->palette().color(QPalette::WindowText).name().toStdString(); };
  EXPECT_EQ(status_colour(), "#2b3440") << "building: plain";
  EXPECT_EQ(text_of(window->detail_label), "Die Überwachung läuft im Hintergrund weiter.");
  EXPECT_FALSE(window->online_button->isEnabled());
  EXPECT_FALSE(window->local_button->isEnabled());
  EXPECT_TRUE(window->close_button->isEnabled());
  // The flag goes once the topmost phase of 30 ms is over, so the window does not stay above other
  // programs.
  EXPECT_TRUE(process_events_until([&] { return !(window->windowFlags() & Qt::WindowStaysOnTopHint); }));

  app->show_publish_status_window(entries, "Webseite ist fertig gebaut und veröffentlicht", PublishStage::done,
                                  testing::publish_result("ok", ""));
  // A later stage updates the open window instead of creating a second one, so the pointer stays
  // valid.
  EXPECT_EQ(app->publish_window(), window);
  // Target and counts come from the publish result, not from the settings, whose target is
  // /srv/publish.
  EXPECT_EQ(text_of(window->detail_label), "Ziel: /publish | Dateien: 57 | entfernt: 3");
  EXPECT_EQ(status_colour(), "#1f6b36") << "success is green, not the red of an error";
  app->show_publish_status_window(entries, "Webseite konnte nicht veröffentlicht werden: x", PublishStage::error,
                                  testing::publish_result("error", "x"));
  EXPECT_EQ(status_colour(), "#9a1f16");
  EXPECT_TRUE(window->online_button->isEnabled());
  EXPECT_TRUE(window->local_button->isEnabled());
  // Updating an open window must not bring the topmost flag back.
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

  window->online_button->click();
  window->local_button->click();
  // The first address is the public one from the settings, the second the local server with the
  // anchor for the changes.
  EXPECT_EQ(recorder.opened, (std::vector<std::string>{"https://public.example/site/", "http://127.0.0.1:8765/#changes"}));

  app->show_publish_status_window(entries, "Webseite konnte nicht veröffentlicht werden: x", PublishStage::error,
                                  testing::failure_record("x"));
  // A failure record enables the online button just as a full publish result does.
  EXPECT_TRUE(window->online_button->isEnabled());
  EXPECT_EQ(text_of(window->status_label), "Status: Webseite konnte nicht veröffentlicht werden: x");
}

TEST_F(TrayAppTest, TheUpdatePromptTestPlaysBothStagesRaisesTheAlertAndClosingClearsItAtOnce) {
  auto app = make_app();
  app->launch();
  ASSERT_TRUE(process_events_until([&] { return app->cache_ready(); }));
  app->simulate_update_prompt();
  PublishWindow* window = app->publish_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(app->state().alert.load());
  EXPECT_EQ(text_of(window->status_label), "Status: Testmodus: Webseite würde jetzt gebaut und veröffentlicht ...");
  EXPECT_FALSE(window->online_button->isEnabled());
  // The second stage follows by timer after 50 ms, so the loop has to turn until its text appears.
  EXPECT_TRUE(process_events_until(
      [&] { return text_of(window->status_label) == "Status: Testmodus fertig: keine Datei wurde veröffentlicht"; }));
  // Here the target comes from the settings, since the test mode has no publish result to take it
  // from.
  EXPECT_EQ(text_of(window->detail_label), "Ziel: /srv/publish | Dateien: 0");
  EXPECT_TRUE(window->online_button->isEnabled());
  // Both stages are only played: the backend is not asked to publish.
  EXPECT_EQ(backend.count("rebuild_and_publish_website auto"), 0u);

  // The blink timer alternates the images while the alert is on.
  EXPECT_TRUE(process_events_until([&] { return app->tray_shows_alert_image(); }));
  EXPECT_TRUE(process_events_until([&] { return !app->tray_shows_alert_image(); }));
  EXPECT_TRUE(process_events_until([&] { return app->tray_shows_alert_image(); }));
  window->close_button->click();
  EXPECT_EQ(app->publish_window(), nullptr);
  EXPECT_FALSE(app->state().alert.load());
  EXPECT_FALSE(app->state().blink_visible.load());
  // Checked without turning the loop: the click itself restores the normal image and does not
  // leave it to the next blink.
  EXPECT_FALSE(app->tray_shows_alert_image());
  // Closing writes no status and leaves the status line alone.
  EXPECT_EQ(backend.count("write_status Änderungen quittiert"), 0u);
  EXPECT_EQ(text_of(app->main_window()->status_label), "Bereit");
  app->exit_app();
}

TEST_F(TrayAppTest, AcknowledgingClearsTheAlertWritesTheStatusAndShowsIt) {
  auto app = make_app();
  // The second argument raises the alert.
  app->set_status("2 relevante Datenänderungen gefunden; Webseite veröffentlicht", true);
  EXPECT_TRUE(app->state().alert.load());
  app->acknowledge();
  EXPECT_FALSE(app->state().alert.load());
  EXPECT_EQ(backend.count("write_status Änderungen quittiert"), 1u);
  EXPECT_EQ(text_of(app->main_window()->status_label), "Änderungen quittiert");

  // The failure of the backend has to appear in the status line and must not leave acknowledge()
  // as an exception.
  backend.status = [](const std::string&, bool) { throw std::runtime_error("status.json: disk full"); };
  app->acknowledge();
  EXPECT_EQ(text_of(app->main_window()->status_label), "Quittieren fehlgeschlagen: status.json: disk full");
}

TEST_F(TrayAppTest, TogglingAutostartSwitchesTheEntryTheLineAndTheStatusKeepingTheAlert) {
  auto app = make_app();
  // Raises the alert first, to show that the status written by the toggle does not clear it.
  app->set_status("x", true);
  app->toggle_autostart();
  EXPECT_TRUE(recorder.autostart_enabled);
  EXPECT_EQ(text_of(app->main_window()->autostart_label), "Autostart: aktiv");
  EXPECT_EQ(text_of(app->main_window()->status_label), "Autostart aktiviert");
  EXPECT_TRUE(app->state().alert.load());
  app->toggle_autostart();
  EXPECT_EQ(text_of(app->main_window()->autostart_label), "Autostart: aus");
  EXPECT_EQ(text_of(app->main_window()->status_label), "Autostart deaktiviert");

  // When the service fails, the line and the status go on showing autostart as off, not the state
  // that was asked for.
  recorder.autostart_fails = true;
  app->toggle_autostart();
  EXPECT_EQ(text_of(app->main_window()->autostart_label), "Autostart: aus");
  EXPECT_EQ(text_of(app->main_window()->status_label), "Autostart deaktiviert");
}

TEST_F(TrayAppTest, MenuItemsPostTheirActionsAndRunThemInOrder) {
  auto app = make_app();
  app->launch();
  ASSERT_TRUE(process_events_until([&] { return app->cache_ready(); }));
  app->menu_open();
  app->menu_ack();
  app->menu_autostart();
  // Nothing has run yet: the menu calls only queue their actions for the event loop.
  EXPECT_TRUE(recorder.opened.empty());
  process_pending_events();
  EXPECT_EQ(recorder.opened, std::vector<std::string>{"http://127.0.0.1:8765/"});
  // Acknowledging also writes a status, so finding the autostart text here shows that the later
  // action ran last.
  EXPECT_EQ(text_of(app->main_window()->status_label), "Autostart aktiviert");
  EXPECT_TRUE(app->autostart_action().isChecked());
  // Emits the tray icon's signal directly in place of a click; it opens the local page a second
  // time.
  app->tray_icon().activated(QSystemTrayIcon::Trigger);
  process_pending_events();
  EXPECT_EQ(recorder.opened.size(), 2u);
  app->menu_exit();
  process_pending_events();
  EXPECT_EQ(app->main_window(), nullptr);
  EXPECT_TRUE(app->state().stop_event.is_set());
}

TEST_F(TrayAppTest, ACheckWithDataChangesEndsInThePublishedStatusTheAlertAndANotification) {
  testing::Gate gate;
  // The gate keeps the first check running, so that the second call surely finds it busy.
  backend.check = [&] {
    gate.arrive_and_wait();
    return check_result(2, 3, 1);
  };
  backend.label = "Letzte Veröffentlichung: neu";
  auto app = make_app();
  app->launch();
  ASSERT_TRUE(process_events_until([&] { return app->cache_ready(); }));
  // Changed after the start, so the window can show this text only if it asks for the label again
  // after publishing.
  backend.label = "Letzte Veröffentlichung: 01.03.2025 10:01 | ok";
  app->check_now();
  // After this the worker is inside the check, so the refusal below does not depend on timing.
  gate.wait_for_arrival();
  app->check_now();
  EXPECT_EQ(text_of(app->main_window()->status_label), "Prüfung läuft bereits");
  gate.open();
  EXPECT_TRUE(process_events_until([&] {
    return text_of(app->main_window()->status_label) == "2 relevante Datenänderungen gefunden; Webseite veröffentlicht";
  }));
  // The status text may appear before the remaining posted events have run, so these are processed
  // before the alert, notification and windows are checked.
  process_pending_events();
  EXPECT_TRUE(app->state().alert.load());
  EXPECT_EQ(app->last_notification(), "2 relevante Datenänderungen gefunden");
  ASSERT_NE(app->publish_window(), nullptr);
  EXPECT_EQ(text_of(app->publish_window()->status_label), "Status: Webseite ist fertig gebaut und veröffentlicht");
  EXPECT_EQ(text_of(app->main_window()->last_publish_label), "Letzte Veröffentlichung: 01.03.2025 10:01 | ok");
  app->exit_app();
}

TEST_F(TrayAppTest, PublishingByHandShowsThePublishWindowAndEndsInItsStatus) {
  auto app = make_app();
  app->launch();
  ASSERT_TRUE(process_events_until([&] { return app->cache_ready(); }));
  // Button 2 is "Jetzt veröffentlichen"; the call must reach the backend as "manual", not as
  // "auto".
  app->main_window()->buttons[2]->click();
  EXPECT_TRUE(process_events_until([&] {
    return text_of(app->main_window()->status_label) == "Veröffentlichung von Hand; Webseite veröffentlicht";
  }));
  process_pending_events();
  EXPECT_EQ(backend.count("rebuild_and_publish_website manual"), 1u);
  ASSERT_NE(app->publish_window(), nullptr);
  EXPECT_EQ(text_of(app->publish_window()->status_label), "Status: Webseite ist fertig gebaut und veröffentlicht");
  EXPECT_NE(text_of(app->publish_window()->summary_label).find("Veröffentlichung von Hand"), std::string::npos);
}

TEST_F(TrayAppTest, WithoutATrayHiddenIsIgnoredMinimisingKeepsTheWindowAndClosingAsksBeforeEnding) {
  // Set before the app is built, since the button text and the note are already chosen when the
  // constructor returns.
  recorder.tray_available = false;
  auto app = make_app(true);
  MainWindow* window = app->main_window();
  EXPECT_EQ(window->buttons[7]->text().toStdString(), "Minimieren");
  EXPECT_EQ(text_of(window->notes_label),
            "Dieser Desktop zeigt keinen Infobereich: --hidden wird ignoriert, das Fenster bleibt erreichbar.");
  app->launch();
  EXPECT_TRUE(process_events_until([&] { return window->isVisible(); }));
  EXPECT_FALSE(app->tray_icon().isVisible());

  window->buttons[7]->click();
  // The condition never holds, so the loop runs until its limit. That gives a wrong hiding of the
  // window time to happen before the checks.
  process_events_until([] { return false; }, 60);
  EXPECT_TRUE(window->isMinimized());
  EXPECT_TRUE(window->isVisible()) << "it stays in the task bar";
  app->show_window();

  window->close();
  // Without a tray a hidden window could not be reached again, so closing asks whether to end. The
  // fake answers no until confirm_exit is set.
  EXPECT_EQ(recorder.exit_questions, 1);
  EXPECT_NE(app->main_window(), nullptr) << "the user said no";
  recorder.confirm_exit = true;
  window->close();
  EXPECT_EQ(recorder.exit_questions, 2);
  // As with the exit button, ending after a yes is posted, so the window goes only when the events
  // run.
  process_pending_events();
  EXPECT_EQ(app->main_window(), nullptr);
  EXPECT_TRUE(app->state().stop_event.is_set());
}

TEST_F(TrayAppTest, TheSettingsDialogSavesOnlyValuesThatPassAndTheWindowTakesTheNewSettings) {
  auto app = make_app();
  app->open_settings();
  SettingsDialog* dialog = app->settings_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  // Each row fills the three fields and names the one message expected. An empty field passes, so
  // only the filled one is at fault.
  const struct {
    std::string site, target, public_site, problem;
  } refused[] = {
      {"ftp://mirror.example/", "", "", "Adresse des Umfrageportals: nur http- und https-Adressen sind möglich"},
      {"", "", "www.example.org", "Öffentliche Adresse der Auswertung: keine Adresse mit http:// oder https://"},
      {"", "/", "", "Veröffentlichungsziel abgelehnt: the root of a file system"},
  };
  for (const auto& c : refused) {
    dialog->site_url->setText(QString::fromStdString(c.site));
    dialog->publish_target->setText(QString::fromStdString(c.target));
    dialog->public_site_url->setText(QString::fromStdString(c.public_site));
    dialog->save_button->click();
    EXPECT_EQ(text_of(dialog->problem_label), c.problem);
    // A refused value leaves the dialog open, so the next row can use the same fields.
    EXPECT_TRUE(dialog->isVisible());
  }
  EXPECT_TRUE(recorder.saved.empty());

  // What the services return on reading the settings again after saving. The window must follow
  // these values and notes, since the environment may override what was entered.
  recorder.reread.public_site_url = "https://public.example/neu/";
  recorder.reread.publish_target = "/srv/neu";
  recorder.reread.check_interval = 45min;
  recorder.reread.notes = {"STIMMWAAGE_PUBLISH_TARGET ist gesetzt und gilt statt der Einstellung"};
  // The last row left its values in the fields, so each one is set again; an empty address is
  // saved as no value at all.
  dialog->site_url->clear();
  dialog->publish_target->setText("/srv/neu");
  dialog->public_site_url->setText("https://public.example/neu/");
  dialog->interval->setValue(45);
  // The third entry of the box is saved as false.
  dialog->mirror->setCurrentIndex(2);
  dialog->save_button->click();
  ASSERT_EQ(recorder.saved.size(), 1u);
  const cache::SettingsFile& saved = recorder.saved[0];
  EXPECT_FALSE(saved.site_url);
  EXPECT_EQ(saved.publish_target, std::filesystem::path("/srv/neu"));
  EXPECT_EQ(saved.public_site_url, "https://public.example/neu/");
  EXPECT_EQ(saved.check_interval_minutes, 45);
  EXPECT_EQ(saved.mirror, false);
  // The dialog is removed only when the posted events run, not within the click on its save
  // button.
  process_pending_events();
  EXPECT_EQ(app->settings_dialog(), nullptr);
  EXPECT_EQ(text_of(app->main_window()->status_label), "Einstellungen gespeichert");
  EXPECT_EQ(text_of(app->main_window()->notes_label),
            "STIMMWAAGE_PUBLISH_TARGET ist gesetzt und gilt statt der Einstellung");
  // The new interval of 45 minutes takes effect at once and counts from the current clock.
  EXPECT_EQ(text_of(app->main_window()->next_label), "Nächste automatische Prüfung in 00:45:00");
  EXPECT_EQ(app->settings().site_domain, "stimmwaage.example") << "the polling site stays that of the start";
}

}  // namespace
}  // namespace stimmwaage::tray
