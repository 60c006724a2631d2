/*
 * Replaces the backend, the view and the shell services with ones that answer from a script and
 * keep what they were asked. FakeBackend notes a call before it runs the matching std::function,
 * RecordingView appends to plain vectors, and RecordingServices hands out lambdas that work on its
 * own fields. A test sets the scripts, pumps the event loop with process_events_until and then
 * compares the records; a Gate inside a script holds a call open meanwhile. Only FakeBackend and
 * Gate lock, so the records of the view and the services must not be touched by two threads at
 * once.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "tray/monitor_backend.hpp"
#include "tray/monitor_view.hpp"
#include "tray/shell_services.hpp"

#include "tray/leak_suppressions.hpp"

namespace stimmwaage::tray::testing {

// One application object for the whole test program (the platform is "offscreen"). It is
// never destroyed: destroying it after main has returned meets Qt's own statics already gone.
inline QApplication& qt_application() {
  // QApplication keeps a reference to argc and goes on using argv, so both must live as long as
  // the application does; as plain locals they would dangle once this function returned.
  static int argc = 1;
  static char name[] = "stimmwaage_tray_test";
  static char* argv[] = {name, nullptr};
  static auto* application = new QApplication(argc, argv);
  return *application;
}

// Runs the UI event loop until the condition holds or the time is up; true when it holds.
inline bool process_events_until(const std::function<bool()>& condition, int timeout_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds returns true even with a
  // timeout of 0. A condition that is always false turns this into a way to keep the UI running
  // for a fixed time.
  while (!condition()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline void process_pending_events() {
  // Handling one event may post another, so later passes pick up what earlier ones left behind.
  // Nothing here waits: a timer that is not yet due stays unhandled.
  for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline cache::ChangeEntries entries_of(const std::string& type, int count) {
  cache::ChangeEntries entries;
  // Titles count from 1: entries_of("page_changed", 2) gives "page_changed 1" and "page_changed
  // 2". A count of 0 gives an empty list.
  for (int index = 1; index <= count; ++index) {
    cache::ChangeEntry entry;
    entry.detected_at = "2025-03-01T10:00:00Z";
    entry.type = type;
    entry.title = type + " " + std::to_string(index);
    entry.details = "HTML-Inhalt geändert";
    entries.push_back(entry);
  }
  return entries;
}

inline cache::CheckResult check_result(int changed, int page_changes, int errors) {
  // The members are filled by position, so the three lists must stay in the order observations,
  // page changes, errors.
  return {entries_of("new_observation", changed), entries_of("page_changed", page_changes),
          entries_of("fetch_error", errors), "2025-03-01T10:00:00Z"};
}

// The counts, times and paths are the same for whatever status is passed, so a test can compare
// them as constants.
inline cache::PublishRecord publish_result(const std::string& status, const std::string& message) {
  cache::PublishRecord record;
  record.status = status;
  record.message = message;
  record.published_at = "2025-03-01T10:01:00Z";
  record.public_url = "https://public.example/";
  record.source = "/site";
  record.target = "/publish";
  record.files = 57;
  record.bytes = 1000;
  record.removed = 3;
  return record;
}

// Only status, error and target are set; the text goes into error, not into message, and the
// counts keep their defaults.
inline cache::PublishRecord failure_record(const std::string& error) {
  cache::PublishRecord record;
  record.status = "error";
  record.error = error;
  record.target = "/publish";
  return record;
}

// A cache that answers from a script. Calls may come from several threads.
class FakeBackend final : public MonitorBackend {
 public:
  // The scripts run on the thread that makes the call and outside the mutex. One may therefore
  // block or throw without stopping other threads from recording; replace it before such threads
  // are running.
  std::function<cache::CheckResult()> check = [] { return check_result(0, 0, 0); };
  std::function<cache::PublishRecord()> publish = [] { return publish_result("ok", "Webseite veröffentlicht: 57 Dateien nach /publish"); };
  // What logging a failed publication gives back; the error and the trigger come in.
  std::function<cache::PublicationRun(const std::string&, const std::string&)> failure =
      [](const std::string& error, const std::string&) {
        return cache::PublicationRun{failure_record(error), std::nullopt};
      };
  std::function<void()> initialize = [] {};
  std::function<void(const std::string&, bool)> status = [](const std::string&, bool) {};
  std::string label = "Letzte Veröffentlichung: noch keine";

  // What a first read would report, handed to the progress before `initialize` runs.
  std::vector<std::string> progress_texts;

  void initialize_cache(const cache::ProgressText& progress) override {
    record("initialize_cache");
    for (const std::string& text : progress_texts) progress(text);
    // Runs after the progress texts, so an exception thrown by this script reaches the caller when
    // all of them have already been reported.
    initialize();
  }
  cache::CheckResult check_for_page_changes() override {
    record("check_for_page_changes");
    return check();
  }
  void write_status(const std::string& message, bool alert) override {
    // The message becomes part of the recorded text, but the alert flag does not; a test that
    // needs the flag takes it from the status script.
    record("write_status " + message);
    status(message, alert);
  }
  cache::PublishRecord rebuild_and_publish_website(const std::string& trigger) override {
    record("rebuild_and_publish_website " + trigger);
    return publish();
  }
  cache::PublicationRun record_publication_failure(const std::string& error, const std::string& trigger) override {
    record("record_publication_failure " + trigger);
    cache::PublicationRun run = failure(error, trigger);
    // Locked only now because record() takes the same mutex, which is not recursive, and because
    // the failure script must run unlocked.
    std::lock_guard lock(mutex_);
    logged_.push_back(run.record);
    return run;
  }
  // Leaves no entry in calls(); a test reads the atomic flag instead, which a running script can
  // also poll.
  void request_stop() override { stop_requested = true; }
  std::atomic<bool> stop_requested{false};

  std::string format_publish_label() override {
    record("format_publish_label");
    std::lock_guard lock(mutex_);
    return label;
  }

  // Returns a copy made under the lock, so the test can walk through it while other threads go on
  // recording.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<cache::PublishRecord> logged() const {
    std::lock_guard lock(mutex_);
    return logged_;
  }
  std::size_t count(const std::string& call) const {
    std::size_t found = 0;
    // Compares the whole recorded text, argument included: after write_status("Bereit", false),
    // count("write_status Bereit") is 1 and count("write_status") is 0.
    for (const auto& made : calls()) found += made == call ? 1 : 0;
    return found;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<cache::PublishRecord> logged_;
};

// A gate that a fake check waits at until the test opens it.
class Gate {
 public:
  // Usable once: neither flag is ever reset, so after open() every later arrival passes straight
  // through. The flags also make the order harmless, since an open() that comes before the arrival
  // is not lost.
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    // Both sides wait on the same condition variable for different flags, so all waiters are woken
    // and each tests its own predicate.
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void wait_for_arrival() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

// A view that writes down what it was asked to show, in order.
struct PublishCall {
  // Held by value, because the view is given references that need not outlive the call.
  cache::ChangeEntries entries;
  std::string status_text;
  PublishStage stage;
  std::optional<cache::PublishRecord> record;
};

class RecordingView final : public MonitorView {
 public:
  std::vector<std::pair<std::string, bool>> statuses;
  std::vector<PublishCall> publish_calls;
  // The other vectors keep the arguments by kind; only this one shows how calls of different kinds
  // followed each other.
  std::vector<std::string> order;  // "status", "publish", "label", "notify"
  std::vector<std::size_t> notifications;
  int label_updates = 0;

  void set_status(const std::string& message, bool alert) override {
    statuses.emplace_back(message, alert);
    order.push_back("status");
  }
  void show_publish_status_window(const cache::ChangeEntries& entries, const std::string& status_text, PublishStage stage,
                                  const std::optional<cache::PublishRecord>& record) override {
    publish_calls.push_back({entries, status_text, stage, record});
    order.push_back("publish");
  }
  void update_last_publish_label() override {
    ++label_updates;
    order.push_back("label");
  }
  void notify_data_changes(std::size_t count) override {
    notifications.push_back(count);
    order.push_back("notify");
  }
};

// Services that open nothing and remember what they were asked.
struct RecordingServices {
  std::vector<std::string> opened;
  bool autostart_enabled = false;
  bool autostart_fails = false;
  int server_starts = 0;
  int server_shutdowns = 0;
  bool tray_available = true;
  bool confirm_exit = false;
  int exit_questions = 0;
  // What reload_settings hands back, and what was saved.
  ShellSettings reread;
  std::vector<cache::SettingsFile> saved;

  // The lambdas capture this, so the recorder must outlive the returned services and stay where it
  // is. In return, a field changed later, such as tray_available, takes effect at the next call;
  // only the port is fixed here.
  ShellServices services(int port = 8765) {
    ShellServices result;
    result.make_icon = [](bool alert, int size) {
      QImage image(size, size, QImage::Format_ARGB32);
      image.fill(alert ? QColor("#e44235") : QColor("#2d7f5e"));
      return image;
    };
    result.find_port = [port] { return port; };
    result.start_server = [this](const std::filesystem::path&, int) -> ServerShutdown {
      ++server_starts;
      // Starting opens no port, it only counts. The returned function counts the shutdown, so a
      // test can compare both numbers.
      return [this] { ++server_shutdowns; };
    };
    result.autostart.is_enabled = [this] { return autostart_enabled; };
    result.autostart.set = [this](bool enable) {
      // Throws before the assignment, so after a failure is_enabled still reports the former
      // state.
      if (autostart_fails) throw std::runtime_error("Run key is read-only");
      autostart_enabled = enable;
    };
    result.open_url = [this](const std::string& address) { opened.push_back(address); };
    result.tray_available = [this] { return tray_available; };
    result.confirm_exit = [this](QWidget*) {
      ++exit_questions;
      return confirm_exit;
    };
    result.autostart_place = "Autostart beim Anmelden (~/.config/autostart)";
    result.reload_settings = [this] { return reread; };
    result.save_settings = [this](const std::filesystem::path&, const cache::SettingsFile& values) {
      saved.push_back(values);
    };
    result.publish_target_problem = [](const std::filesystem::path& target) -> std::optional<std::string> {
      // Only "/" is refused, with a reason; any other target yields nullopt, meaning no problem.
      if (target == "/") return "the root of a file system";
      return std::nullopt;
    };
    return result;
  }
};

}  // namespace stimmwaage::tray::testing
