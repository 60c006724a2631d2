/*
 * Runs the monitor without a desktop and prints what the windows would show as lines with a time
 * stamp. The worker prepares the cache; only then does the event loop's side start the server and
 * the schedule timer. Checks and new settings go to the worker, and its results come back through
 * the poster. Process signals ask for a check, a reload or the end.
 */
#include "tray/headless_monitor.hpp"

#include <csignal>

#include <QCoreApplication>

#include <fmt/format.h>

#include "tray/local_time.hpp"
#include "tray/preview_server.hpp"
#include "tray/process_signals.hpp"
#include "tray/tray_texts.hpp"
#include "tray/update_summary.hpp"

namespace stimmwaage::tray {

HeadlessMonitor::HeadlessMonitor(HeadlessParts parts, std::ostream& out, std::ostream& err)
    : backend_(parts.backend), settings_(std::move(parts.settings)), services_(std::move(parts.services)),
      timings_(parts.timings), now_(std::move(parts.now)), out_(out), err_(err), poster_(&ui_context_) {
  port_ = services_.find_port();
  url_ = preview_address(port_);
  // The first automatic check is due one interval after the start; launching does not run one.
  state_.next_check_at = now_() + settings_.check_interval;
  cycle_ = std::make_unique<CheckCycle>(backend_, settings_, state_, poster_, *this, timings_, now_);
  QObject::connect(&schedule_timer_, &QTimer::timeout, &ui_context_, [this] {
    // Compares the clock at each wake, so a check that fell due while the machine slept starts
    // soon after it.
    if (now_() >= state_.next_check_at.load()) check_now();
  });
}

HeadlessMonitor::~HeadlessMonitor() {
  if (!ended_) stop();
}

void HeadlessMonitor::launch() {
  for (const std::string& note : settings_.notes) print_line(note);
  worker_.post([this] {
    try {
      backend_.initialize_cache([this](const std::string& text) { poster_.post([this, text] { print_line(text); }); });
      poster_.post([this] {
        // Needs its own handler: this lambda runs later on the event loop, outside the try block
        // around the post.
        try {
          server_ = services_.start_server(settings_.site_dir, port_);
        } catch (...) {
          err_ << error_text(std::current_exception()) << std::endl;
          stop(1);
          return;
        }
        schedule_timer_.start(static_cast<int>(timings_.schedule_wake.count()));
        print_line(fmt::format(fmt::runtime(texts::HEADLESS_ADDRESS), url_));
        set_status(std::string(texts::READY), false);
      });
    } catch (...) {
      poster_.post([this, error = error_text(std::current_exception())] {
        err_ << "Stimmwaage Monitor: " << error << std::endl;
        stop(1);
      });
    }
  });
}

int HeadlessMonitor::run() {
  const ProcessSignals handlers([this](int signal) { on_signal(signal); });
  launch();
  return QCoreApplication::exec();
}

void HeadlessMonitor::on_signal(int signal) {
  if (signal == SIGUSR1) {
    check_now();
  } else if (signal == SIGHUP) {
    reload_settings();
  } else {
    print_line(fmt::format(fmt::runtime(texts::HEADLESS_CLOSING), signal_name(signal)));
    stop();
  }
}

void HeadlessMonitor::check_now() {
  if (ended_) return;
  // Tests and sets the flag in one step, so a request made before the last check has finished only
  // prints a line. The worker clears it after the check.
  if (state_.check_running.exchange(true)) {
    set_status(std::string(texts::CHECK_ALREADY_RUNNING), state_.alert.load());
    return;
  }
  worker_.post([this] {
    cycle_->run_check();
    state_.check_running = false;
  });
}

void HeadlessMonitor::reload_settings() {
  if (!services_.reload_settings) return;
  ShellSettings reread = services_.reload_settings();
  // These three stay as they were at the start, since the server already serves that folder; a
  // reload does not change them.
  reread.site_domain = settings_.site_domain;
  reread.site_url = settings_.site_url;
  reread.site_dir = settings_.site_dir;
  const bool interval_changed = reread.check_interval != settings_.check_interval;
  settings_ = std::move(reread);
  // Only a changed interval moves the due time, counted from now: a change to 30 minutes at 10:00
  // gives 10:30. Otherwise the running wait goes on.
  if (interval_changed) state_.next_check_at = now_() + settings_.check_interval;
  // The cycle gets its copy on the worker, the thread on which a check reads it.
  worker_.post([this, copy = settings_] { cycle_->use_settings(copy); });
  for (const std::string& note : settings_.notes) print_line(note);
  set_status(std::string(texts::SETTINGS_RELOADED), state_.alert.load());
}

void HeadlessMonitor::stop(int status) {
  // Makes a second call harmless, such as a further signal or the destructor after a normal end.
  if (ended_) return;
  ended_ = true;
  state_.stop_event.set();
  schedule_timer_.stop();
  if (server_) {
    server_();
    server_ = nullptr;
  }
  // Comes before the worker is stopped, so that a check still running is told to end.
  backend_.request_stop();
  worker_.stop();
  QCoreApplication::exit(status);
}

std::string HeadlessMonitor::next_check_text() {
  const WallTime due = state_.next_check_at.load();
  if (due <= now_()) return std::string(texts::HEADLESS_NEXT_CHECK_NOW);
  return fmt::format(fmt::runtime(texts::HEADLESS_NEXT_CHECK), german_local_time(due));
}

void HeadlessMonitor::print_line(const std::string& text) {
  // Ends with a flush, so each line appears at once even when the output goes to a pipe or a file.
  out_ << format_local_time(now_(), "%Y-%m-%d %H:%M:%S") << ' ' << text << std::endl;
}

void HeadlessMonitor::set_status(const std::string& message, bool alert) {
  state_.alert = alert;
  // Nothing is put between the two parts, so the next-check text must bring its own separator.
  print_line(message + next_check_text());
}

void HeadlessMonitor::show_publish_status_window(const cache::ChangeEntries&, const std::string& status_text, PublishStage,
                                                 const std::optional<cache::PublishRecord>& record) {
  // The entries and the stage are left out; the detail is added only when there is a record.
  std::string line = fmt::format(fmt::runtime(texts::PUBLISH_STATUS_LINE), status_text);
  if (record) line += std::string(texts::DETAIL_SEPARATOR) + format_publish_detail(record);
  print_line(line);
}

void HeadlessMonitor::update_last_publish_label() { print_line(backend_.format_publish_label()); }

// The status line that follows already says how many data changes were found.
void HeadlessMonitor::notify_data_changes(std::size_t) {}

}  // namespace stimmwaage::tray
