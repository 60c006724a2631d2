#include "tray/headless_monitor.hpp"

#include <csignal>
#include <regex>
#include <sstream>

#include <QTimer>

#include <gtest/gtest.h>

#include "tray/tray_texts.hpp"
#include "tray_fakes.hpp"

namespace stimmwaage::tray {
namespace {

using namespace std::chrono_literals;

// Thread-safe enough for the test: lines are only written on the UI thread.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(HeadlessMonitor, StartsLikeTheTrayProgramRunsScheduledChecksAndEndsCleanlyOnSigterm) {
  testing::qt_application();
  testing::FakeBackend backend;
  backend.check = [] { return testing::check_result(1, 0, 0); };
  testing::RecordingServices recorder;
  std::atomic<WallTime> clock{WallTime{} + std::chrono::hours(480000)};
  ShellSettings settings;
  settings.site_domain = "stimmwaage.example";
  settings.publish_target = "/srv/publish";
  ShellTimings timings;
  timings.schedule_wake = 10ms;
  std::ostringstream out;
  std::ostringstream err;
  HeadlessMonitor monitor({backend, settings, recorder.services(8799), timings, [&] { return clock.load(); }}, out,
                          err);

  QTimer::singleShot(0, [&] {
    clock = clock.load() + settings.check_interval;
    // Ends the program once the scheduled check has reported.
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      if (out.str().find("; Webseite veröffentlicht") == std::string::npos) return;
      poll->deleteLater();
      std::raise(SIGTERM);
    });
    poll->start(10);
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(20000);
  EXPECT_EQ(monitor.run(), 0);
  EXPECT_TRUE(watchdog.isActive());

  EXPECT_EQ(recorder.server_starts, 1);
  EXPECT_EQ(recorder.server_shutdowns, 1);
  EXPECT_TRUE(monitor.state().stop_event.is_set());
  const auto lines = lines_of(out.str());
  ASSERT_GE(lines.size(), 7u);
  // Every line starts with its local time; status lines end with the next check's time.
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*?)( \(nächste Prüfung: [^)]+\))?)");
  std::vector<std::string> texts;
  std::vector<bool> names_next_check;
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
    // The scheduler wakes every 10 ms here and finds the due time passed until the check ends, so
    // a check slower than that (a sanitizer build, a busy machine) is told running at each wake.
    if (match[1].str() == texts::CHECK_ALREADY_RUNNING) continue;
    texts.push_back(match[1]);
    names_next_check.push_back(match[2].matched);
  }
  ASSERT_GE(texts.size(), 7u);
  EXPECT_TRUE(names_next_check[1]) << lines[1];
  EXPECT_FALSE(names_next_check[0]) << lines[0];
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 7),
            (std::vector<std::string>{"Auswertung: http://127.0.0.1:8799/", "Bereit", "Prüfe stimmwaage.example ...",
                                      "Status: Webseite wird gebaut und veröffentlicht ...",
                                      "Status: Webseite ist fertig gebaut und veröffentlicht | Ziel: /publish | "
                                      "Dateien: 57 | entfernt: 3",
                                      "Letzte Veröffentlichung: noch keine",
                                      "1 relevante Datenänderung gefunden; Webseite veröffentlicht"}));
  EXPECT_EQ(backend.calls().front(), "initialize_cache");
}

}  // namespace
}  // namespace stimmwaage::tray
