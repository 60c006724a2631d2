/*
 * Drives the cycle of checking and publishing with a scripted backend, a recording view and a
 * clock set by the tests. The cycle runs on a worker thread and posts its view calls; the test
 * thread delivers them by processing Qt events after joining, so the view records them in posting
 * order. The alert and the next due time are atomics in the shared state and can be read directly.
 * Covered are which outcome wins, what a failure leaves behind, when the due time moves, and how
 * overlapping requests are refused.
 */
#include "tray/check_cycle.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "cache/monitor/check_decision.hpp"
#include "tray_fakes.hpp"

namespace stimmwaage::tray {
namespace {

using namespace std::chrono_literals;
using testing::check_result;
using testing::FakeBackend;
using testing::publish_result;
using testing::RecordingView;

ShellTimings short_timings() {
  ShellTimings timings;
  timings.schedule_wake = 10ms;
  return timings;
}

// A fixed moment 365 * 55 = 20075 days after the clock's epoch, so due times can be compared
// exactly whatever the real time is.
const WallTime START = WallTime{} + std::chrono::hours(24 * 365 * 55);

ShellSettings test_settings() {
  ShellSettings settings;
  settings.site_domain = "stimmwaage.example";
  settings.public_site_url = "https://public.example/";
  settings.publish_target = "/publish";
  settings.site_dir = "/site";
  return settings;
}

class CheckCycleTest : public ::testing::Test {
 protected:
  CheckCycleTest() {
    testing::qt_application();
    // One interval after START, so a due time that moved can be told from one left alone.
    state.next_check_at = START + settings.check_interval;
  }

  // Runs one check to its end, then delivers what it posted. Without processing events after the
  // join the view would still be empty, as the calls wait in this thread's queue.
  void run_check_on_a_thread() {
    std::thread thread([this] { cycle.run_check(); });
    thread.join();
    testing::process_pending_events();
  }

  // Calling back() on an empty vector is undefined, so no status at all is given as an empty text.
  std::string final_status() const { return view.statuses.empty() ? "" : view.statuses.back().first; }

  FakeBackend backend;
  RecordingView view;
  MonitorState state;
  QObject context;
  UiPoster poster{&context};
  ShellSettings settings = test_settings();
  ShellTimings timings = short_timings();
  // Atomic because tests set it on their own thread and also from inside a check on the worker.
  std::atomic<WallTime> clock{START};
  // Declared last because it is built from the members above and must be gone before them. The
  // lambda reads the clock anew at each call, so time can move in the middle of a check.
  CheckCycle cycle{backend, settings, state, poster, view, timings, [this] { return clock.load(); }};
};

struct DecisionCase {
  // Handed to check_result in this order, which is also the order in which they win.
  int changed, page_changes, errors;
  bool alert_before;
  std::string final_status;
  bool alert_after;
  bool published;
  std::string published_type;  // the type of the entries the publish window shows
};

TEST_F(CheckCycleTest, TheFirstOfDataChangesChangedPagesErrorsAndNothingDecidesAlertPublicationAndStatus) {
  // Row one has 2 data changes, 3 changed pages and 1 error, and reports just the data changes. In
  // these rows data changes alone raise the alert; the others leave it as it was, so a check
  // without news does not clear an alert that is still waiting. Errors by themselves publish
  // nothing.
  const std::vector<DecisionCase> cases = {
      {2, 3, 1, false, "2 relevante Datenänderungen gefunden; Webseite veröffentlicht", true, true, "new_observation"},
      {0, 1, 0, false, "1 geänderte Seite ohne Datenänderung; Webseite veröffentlicht", false, true, "page_changed"},
      {0, 1, 2, true, "1 geänderte Seite ohne Datenänderung; Webseite veröffentlicht", true, true, "page_changed"},
      {0, 0, 3, false, "Prüfung fertig, 3 Fehler", false, false, ""},
      {0, 0, 3, true, "Prüfung fertig, 3 Fehler", true, false, ""},
      {0, 0, 0, false, "Keine Änderungen gefunden", false, false, ""},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.final_status);
    // The rows share one fixture, so the recordings and the alert are reset for each. The
    // backend's call counts are not, and the line after the loop relies on that.
    view = RecordingView{};
    state.alert = example.alert_before;
    backend.check = [&] { return check_result(example.changed, example.page_changes, example.errors); };
    run_check_on_a_thread();

    ASSERT_GE(view.statuses.size(), 2u);
    EXPECT_EQ(view.statuses.front().first, "Prüfe stimmwaage.example ...");
    EXPECT_EQ(final_status(), example.final_status);
    EXPECT_EQ(view.statuses.back().second, example.alert_after);
    EXPECT_EQ(state.alert.load(), example.alert_after);
    if (!example.published) {
      EXPECT_TRUE(view.publish_calls.empty());
      continue;
    }
    // One publication shows the window twice: while building, when there is no record yet, and
    // again with the finished record.
    ASSERT_EQ(view.publish_calls.size(), 2u);
    const auto& building = view.publish_calls[0];
    EXPECT_EQ(building.stage, PublishStage::building);
    EXPECT_EQ(building.status_text, "Webseite wird gebaut und veröffentlicht ...");
    EXPECT_FALSE(building.record.has_value());
    EXPECT_EQ(building.entries.front().type, example.published_type);
    const auto& done = view.publish_calls[1];
    EXPECT_EQ(done.stage, PublishStage::done);
    EXPECT_EQ(done.status_text, "Webseite ist fertig gebaut und veröffentlicht");
    EXPECT_EQ(done.record->files, 57);
    EXPECT_EQ(view.label_updates, 1);
  }
  // Three of the six rows publish, counted over the whole loop.
  EXPECT_EQ(backend.count("rebuild_and_publish_website auto"), 3u);
}

TEST_F(CheckCycleTest, DataChangesPublishTheirEntriesNotifyAndShowInPostingOrder) {
  backend.check = [] { return check_result(2, 3, 1); };
  run_check_on_a_thread();
  EXPECT_EQ(view.publish_calls.at(0).entries.size(), 2u);
  EXPECT_EQ(view.notifications, std::vector<std::size_t>{2});
  // The first status is the "Prüfe ..." text and the two publish calls are building and done. The
  // notification comes last, after the final status has been posted.
  EXPECT_EQ(view.order, (std::vector<std::string>{"status", "publish", "publish", "label", "status", "notify"}));
}

TEST_F(CheckCycleTest, AVerifyFailedPublicationShowsTheRecordsMessageAndStillCountsAsPublished) {
  backend.check = [] { return check_result(0, 1, 0); };
  backend.publish = [] { return publish_result("verify_failed", "Webseite kopiert, aber 2 Prüfdateien weichen ab"); };
  run_check_on_a_thread();
  EXPECT_EQ(view.publish_calls.at(1).status_text, "Webseite kopiert, aber 2 Prüfdateien weichen ab");
  // A failed verification is a returned record, not an exception: the files were copied, so the
  // status still says published.
  EXPECT_EQ(final_status(), "1 geänderte Seite ohne Datenänderung; Webseite veröffentlicht");

  // An empty message and an unset one both fall back to a fixed sentence, while with status ok the
  // record's message is ignored.
  EXPECT_EQ(cache::publish_done_text(publish_result("verify_failed", "")),
            "Webseite wurde kopiert, Prüfung meldet Abweichungen");
  cache::PublishRecord without_message;
  without_message.status = "verify_failed";
  EXPECT_EQ(cache::publish_done_text(without_message), "Webseite wurde kopiert, Prüfung meldet Abweichungen");
  EXPECT_EQ(cache::publish_done_text(publish_result("ok", "anything")), "Webseite ist fertig gebaut und veröffentlicht");
}

TEST_F(CheckCycleTest, AFailingPublicationIsLoggedAsAnErrorRecordAndRaisesTheAlertWithoutDataChanges) {
  backend.check = [] { return check_result(0, 1, 0); };
  // The return type must be spelled out: a lambda that only throws is deduced as returning void,
  // which does not fit a callback that returns a record.
  backend.publish = []() -> cache::PublishRecord { throw std::runtime_error("Zielordner nicht erreichbar"); };
  run_check_on_a_thread();

  // A changed page alone leaves the alert off, so here it was raised by the failed publication.
  EXPECT_TRUE(state.alert.load());
  EXPECT_EQ(final_status(), "1 geänderte Seite ohne Datenänderung; Veröffentlichung fehlgeschlagen");
  EXPECT_TRUE(view.statuses.back().second);
  // The cache builds and logs the failure record; the cycle shows what it gave back.
  ASSERT_EQ(backend.logged().size(), 1u);
  const cache::PublishRecord record = backend.logged().front();
  EXPECT_EQ(record.error, "Zielordner nicht erreichbar");
  EXPECT_EQ(backend.count("record_publication_failure auto"), 1u);
  ASSERT_EQ(view.publish_calls.size(), 2u);
  EXPECT_EQ(view.publish_calls[1].stage, PublishStage::error);
  EXPECT_EQ(view.publish_calls[1].status_text, "Webseite konnte nicht veröffentlicht werden: Zielordner nicht erreichbar");
  EXPECT_EQ(view.publish_calls[1].record, record);
  EXPECT_EQ(view.label_updates, 1);
}

TEST_F(CheckCycleTest, AFailureToLogTheFailedPublicationEndsTheCheckWithThatErrorAndLeavesTheWindowBuilding) {
  backend.check = [] { return check_result(0, 1, 0); };
  backend.publish = []() -> cache::PublishRecord { throw std::runtime_error("copy failed"); };
  backend.failure = [](const std::string& error, const std::string&) {
    // Carries the failure record together with a second error, which tells that writing the log
    // went wrong too.
    return cache::PublicationRun{testing::failure_record(error), "publish-log.json: target unreachable"};
  };
  const auto due_before = state.next_check_at.load();
  run_check_on_a_thread();

  // The text is that of the logging error, not "copy failed", because the former is what ended the
  // check.
  EXPECT_EQ(final_status(), "Prüfung fehlgeschlagen: publish-log.json: target unreachable");
  EXPECT_TRUE(state.alert.load());
  ASSERT_EQ(view.publish_calls.size(), 1u);
  EXPECT_EQ(view.publish_calls[0].stage, PublishStage::building);
  EXPECT_EQ(view.label_updates, 0);
  // A check that broke off does not count as completed, so the due time stays where it was.
  EXPECT_EQ(state.next_check_at.load(), due_before);
}

TEST_F(CheckCycleTest, AFailingCheckShowsItsOwnErrorTextKeepsTheAlertAndDoesNotMoveTheDueTime) {
  backend.check = []() -> cache::CheckResult { throw std::runtime_error("Missing database: /root/data/stimmwaage.sqlite"); };
  state.alert = true;
  // Four hours is past the due time of START + 3h, so a due time worked out from this clock would
  // differ from the old one.
  clock = START + 4h;
  const auto due_before = state.next_check_at.load();
  run_check_on_a_thread();
  EXPECT_EQ(final_status(), "Prüfung fehlgeschlagen: Missing database: /root/data/stimmwaage.sqlite");
  EXPECT_TRUE(view.statuses.back().second);
  EXPECT_EQ(state.next_check_at.load(), due_before);

  // An int is no std::exception and has no text to show. It must be caught all the same, since an
  // exception that leaves a std::thread terminates the program.
  backend.check = []() -> cache::CheckResult { throw 42; };
  run_check_on_a_thread();
  EXPECT_EQ(final_status(), "Prüfung fehlgeschlagen: Unbekannter Fehler");
}

TEST_F(CheckCycleTest, ACompletedCheckMovesTheNextCheckToThreeHoursAfterItsEnd) {
  backend.check = [this] {
    clock = START + 90min;  // the check took a while
    return check_result(0, 0, 0);
  };
  run_check_on_a_thread();
  // Counted from the end of the check this is START + 4h 30min; counted from its beginning it
  // would be START + 3h.
  EXPECT_EQ(state.next_check_at.load(), START + 90min + 3h);
}

TEST_F(CheckCycleTest, ASecondRequestWhileACheckRunsIsRefusedAndTheFirstCarriesOn) {
  testing::Gate gate;
  backend.check = [&] {
    gate.arrive_and_wait();
    return check_result(0, 0, 0);
  };
  std::thread first([this] { cycle.run_check(); });
  // Waits until the first check is inside the backend, so the second request is sure to overlap
  // it. The second thread is joined while the gate is still shut: it must be refused at once, and
  // if it queued up instead, the join would hang.
  gate.wait_for_arrival();
  std::thread second([this] { cycle.run_check(); });
  second.join();
  gate.open();
  first.join();
  testing::process_pending_events();

  std::vector<std::string> messages;
  for (const auto& status : view.statuses) messages.push_back(status.first);
  // The refusal appears between the first check's two texts, and that check's result then takes
  // its place.
  EXPECT_EQ(messages, (std::vector<std::string>{"Prüfe stimmwaage.example ...", "Prüfung läuft bereits",
                                                 "Keine Änderungen gefunden"}));
  EXPECT_EQ(backend.count("check_for_page_changes"), 1u);
}

TEST_F(CheckCycleTest, APublicationByHandIsShownLikeACheckOneAndLoggedWithTheManualTrigger) {
  std::thread thread([this] { cycle.publish_now(); });
  thread.join();
  testing::process_pending_events();
  EXPECT_EQ(backend.count("rebuild_and_publish_website manual"), 1u);
  EXPECT_EQ(backend.count("check_for_page_changes"), 0u);
  ASSERT_EQ(view.publish_calls.size(), 2u);
  EXPECT_EQ(view.publish_calls[0].stage, PublishStage::building);
  // No changes were found that could be listed, so the window gets an entry that names the
  // occasion.
  EXPECT_EQ(view.publish_calls[0].entries[0].title, "Veröffentlichung von Hand");
  EXPECT_EQ(view.publish_calls[1].stage, PublishStage::done);
  EXPECT_EQ(final_status(), "Veröffentlichung von Hand; Webseite veröffentlicht");
  EXPECT_EQ(state.next_check_at.load(), START + settings.check_interval) << "a publication is no check";

  // Fails the second publication by hand, which takes the same route as after a check: a logged
  // failure record, the error stage and the alert.
  backend.publish = []() -> cache::PublishRecord { throw std::runtime_error("target is read-only"); };
  std::thread failing([this] { cycle.publish_now(); });
  failing.join();
  testing::process_pending_events();
  EXPECT_EQ(backend.count("record_publication_failure manual"), 1u);
  // The view was not reset, so the calls of the first publication are still in front.
  EXPECT_EQ(view.publish_calls.back().stage, PublishStage::error);
  EXPECT_EQ(final_status(), "Veröffentlichung von Hand; Veröffentlichung fehlgeschlagen");
  EXPECT_TRUE(state.alert.load());
}

}  // namespace
}  // namespace stimmwaage::tray
