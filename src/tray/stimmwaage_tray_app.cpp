/*
 * Runs the tray program on the UI thread: it builds the windows, icon and menu, starts the cache,
 * and turns clicks, timer ticks and worker results into status text, blinking and windows. The
 * constructor prepares everything but starts no timer; launch shows the icon and sends the cache
 * start to the worker, and on_cache_ready then starts the server and the schedule. Checks and
 * publications both go through request_job, where one shared flag admits a single job at a time.
 * The alert flag in state_ links the status line to the blinking icon. After exit_app the main
 * window is gone, so functions that may run late test root_ first.
 */
#include "tray/stimmwaage_tray_app.hpp"

#include <exception>
#include <iostream>

#include <QApplication>
#include <QLayout>
#include <QPixmap>

#include <fmt/format.h>

#include "cache/monitor/check_decision.hpp"
#include "tray/countdown.hpp"
#include "tray/local_time.hpp"
#include "tray/preview_server.hpp"
#include "tray/qt_text.hpp"
#include "tray/tray_texts.hpp"
#include "tray/update_summary.hpp"

namespace stimmwaage::tray {

namespace {

// Goes through QPixmap, which needs a running QApplication and the UI thread, so the controller
// can only be constructed once the application object exists.
QIcon icon_of(const QImage& image) { return QIcon(QPixmap::fromImage(image)); }

// Narrows to the int that QTimer takes; the largest value that fits is 2147483647 ms, a little
// under 25 days.
int milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// The window's size is meant for Segoe UI at 9 points; a taller platform font needs more
// height, which the window gets instead of cutting its last lines off.
void fit_window_height(QWidget& window) {
  // The needed height depends on the current width because wrapped lines take more room in a
  // narrow window. The window only grows: at 780 by 340 a need of 360 gives 780 by 360, while a
  // need of 300 changes nothing.
  const int needed = window.layout()->totalHeightForWidth(window.width());
  if (needed > window.height()) window.resize(window.width(), needed);
}

}  // namespace

// Whole hours are named in hours, everything else in minutes, and leftover seconds are dropped:
// 10800 s is 180 minutes and gives "3 Stunden", 3600 s gives "1 Stunde", 5400 s gives "90 Minuten"
// and 150 s gives "2 Minuten".
std::string interval_text(std::chrono::seconds interval) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(interval).count();
  if (minutes % 60 == 0) return fmt::format("{} {}", minutes / 60, minutes == 60 ? "Stunde" : "Stunden");
  return fmt::format("{} {}", minutes, minutes == 1 ? "Minute" : "Minuten");
}

// A tray_available service that is not set counts as a tray being present. The order in the body
// matters: the icons are made before the tray icon, TrayImage and build_window use them, and the
// port is found before the address shown in the window is formed from it.
StimmwaageTrayApp::StimmwaageTrayApp(TrayAppParts parts, bool start_hidden)
    : backend_(parts.backend), settings_(std::move(parts.settings)), services_(std::move(parts.services)),
      timings_(parts.timings), now_(std::move(parts.now)), poster_(&ui_context_), start_hidden_(start_hidden),
      tray_available_(!services_.tray_available || services_.tray_available()) {
  if (start_hidden_ && !tray_available_) {
    // Hidden without a tray, the program could not be reached at all.
    start_hidden_ = false;
    // Kept apart from the settings' notes, so that refresh_notes can show it again after the
    // settings have been replaced.
    start_notes_.emplace_back(texts::HIDDEN_IGNORED);
  }
  root_ = std::make_unique<MainWindow>([this] { on_close_request(); }, [this] { on_unmap(); });
  root_->hide();
  root_->setWindowTitle(qt_text(texts::APP_TITLE));
  root_->resize(780, 340);
  root_->setMinimumSize(700, 315);

  window_icon_ = icon_of(services_.make_icon(false, 128));
  root_->setWindowIcon(window_icon_);
  QApplication::setWindowIcon(window_icon_);

  // The port is chosen now, although the server starts on it only in on_cache_ready, so the window
  // can show the address from the beginning.
  port_ = services_.find_port();
  url_ = preview_address(port_);
  // The first scheduled check is due one full interval after the start: with three hours and a
  // start at 10:00, at 13:00.
  state_.next_check_at = now_() + settings_.check_interval;

  icon_normal_ = services_.make_icon(false, 64);
  icon_alert_ = services_.make_icon(true, 64);
  logo_image_ = services_.make_icon(false, 88);

  tray_menu_ = std::make_unique<QMenu>();
  tray_icon_ = std::make_unique<QSystemTrayIcon>();
  tray_icon_->setObjectName(qt_text(texts::TRAY_ICON_NAME));
  tray_icon_->setIcon(icon_of(icon_normal_));
  tray_icon_->setToolTip(qt_text(texts::APP_TITLE));
  build_tray_menu();
  tray_image_ = std::make_unique<TrayImage>(*tray_icon_, poster_, icon_of(icon_normal_), icon_of(icon_alert_));

  build_window();
  root_->status_label->setText(qt_text(texts::INITIALISING));
  root_->last_check_label->setText(qt_text(texts::LAST_CHECK_NONE));
  root_->url_label->setText(QString::fromStdString(url_));
  refresh_notes();
  update_last_publish_label();

  cycle_ = std::make_unique<CheckCycle>(backend_, settings_, state_, poster_, *this, timings_, now_);

  // The timers are only connected here. launch starts the countdown, while the schedule and the
  // blinking wait for on_cache_ready, so no scheduled check comes before the cache is ready.
  QObject::connect(&schedule_timer_, &QTimer::timeout, &ui_context_, [this] { schedule_tick(); });
  QObject::connect(&blink_timer_, &QTimer::timeout, &ui_context_, [this] { blink(); });
  QObject::connect(&countdown_timer_, &QTimer::timeout, &ui_context_, [this] { tick_next_label(); });
}

StimmwaageTrayApp::~StimmwaageTrayApp() {
  // Covers a controller destroyed without a regular exit: the worker is stopped while cycle_,
  // state_ and the windows its jobs use still exist.
  if (!ended_) exit_app();
}

void StimmwaageTrayApp::build_window() {
  MainWindowActions actions;
  actions.open_site = [this] { open_site(); };
  actions.check_now = [this] { check_now(); };
  actions.publish_now = [this] { publish_now(); };
  actions.simulate_update_prompt = [this] { simulate_update_prompt(); };
  actions.acknowledge = [this] { acknowledge(); };
  actions.toggle_autostart = [this] { toggle_autostart(); };
  actions.open_settings = [this] { open_settings(); };
  actions.hide_window = [this] { hide_window(); };
  // Later, since the main window that holds the button goes with the program.
  actions.exit_app = [this] { post([this] { exit_app(); }); };
  MainWindowLook look;
  look.site_domain = QString::fromStdString(settings_.site_domain);
  look.tray_available = tray_available_;
  look.autostart_place = services_.autostart_place;
  look.note = QString::fromStdString(fmt::format(fmt::runtime(tray_available_ ? texts::NOTE : texts::NOTE_WITHOUT_TRAY),
                                                 interval_text(settings_.check_interval)));
  root_->build_window(logo_image_, look, actions);
}

void StimmwaageTrayApp::build_tray_menu() {
  // Connects one menu entry to one member function and returns the action, so the caller can make
  // it the default or checkable.
  const auto add = [this](std::string_view text, void (StimmwaageTrayApp::*handler)()) {
    QAction* action = tray_menu_->addAction(qt_text(text));
    QObject::connect(action, &QAction::triggered, &ui_context_, [this, handler] { (this->*handler)(); });
    return action;
  };
  tray_menu_->setDefaultAction(add(texts::MENU_OPEN_SITE, &StimmwaageTrayApp::menu_open));
  tray_menu_->addSeparator();
  add(texts::MENU_CHECK_NOW, &StimmwaageTrayApp::menu_check);
  add(texts::MENU_PUBLISH_NOW, &StimmwaageTrayApp::menu_publish);
  add(texts::MENU_TEST_PROMPT, &StimmwaageTrayApp::menu_test_prompt);
  add(texts::MENU_ACKNOWLEDGE, &StimmwaageTrayApp::menu_ack);
  tray_menu_->addSeparator();
  // The menu owns the action; this plain pointer is valid as long as tray_menu_ lives.
  autostart_action_ = add(texts::MENU_AUTOSTART, &StimmwaageTrayApp::menu_autostart);
  // Qt flips the check mark by itself on a click, before the handler runs, so
  // update_autostart_label has to set it to the real state afterwards.
  autostart_action_->setCheckable(true);
  autostart_action_->setToolTip(QString::fromStdString(
      fmt::format(fmt::runtime(texts::TIP_AUTOSTART), services_.autostart_place)));
  tray_menu_->setToolTipsVisible(true);
  add(texts::MENU_SETTINGS, &StimmwaageTrayApp::menu_settings);
  add(texts::MENU_SHOW, &StimmwaageTrayApp::menu_show);
  tray_menu_->addSeparator();
  add(texts::MENU_EXIT, &StimmwaageTrayApp::menu_exit);
  tray_icon_->setContextMenu(tray_menu_.get());
  // A click on the icon does what the default item does.
  QObject::connect(tray_icon_.get(), &QSystemTrayIcon::activated, &ui_context_,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     // Trigger is the plain click; other reasons, such as the request for the
                     // context menu, are left to Qt.
                     if (reason == QSystemTrayIcon::Trigger) menu_open();
                   });
}

void StimmwaageTrayApp::menu_open() { post([this] { open_site(); }); }
void StimmwaageTrayApp::menu_check() { post([this] { check_now(); }); }
void StimmwaageTrayApp::menu_publish() { post([this] { publish_now(); }); }
void StimmwaageTrayApp::menu_test_prompt() { post([this] { simulate_update_prompt(); }); }
void StimmwaageTrayApp::menu_ack() { post([this] { acknowledge(); }); }
void StimmwaageTrayApp::menu_autostart() { post([this] { toggle_autostart(); }); }
void StimmwaageTrayApp::menu_settings() { post([this] { open_settings(); }); }
void StimmwaageTrayApp::menu_show() { post([this] { show_window(); }); }
void StimmwaageTrayApp::menu_exit() { post([this] { exit_app(); }); }

int StimmwaageTrayApp::start() {
  launch();
  return QApplication::exec();
}

void StimmwaageTrayApp::launch() {
  if (tray_available_) tray_icon_->show();
  set_status(std::string(texts::PREPARING_CACHE), false);
  update_autostart_label();
  // Fills the countdown at once instead of leaving it until the timer's first tick.
  tick_next_label();
  countdown_timer_.start(milliseconds(timings_.countdown_tick));
  if (!start_hidden_) QTimer::singleShot(milliseconds(timings_.show_delay), &ui_context_, [this] { show_window(); });
  // The start may fetch official pages for the export: it runs on the worker, like the checks.
  worker_.post([this] {
    // Errors are turned into text here on the worker, so only a string crosses to the UI thread
    // and no exception leaves the job.
    try {
      // A first start reads the polling site; the status line follows it.
      backend_.initialize_cache(
          [this](const std::string& text) { poster_.post([this, text] { set_status(text, state_.alert.load()); }); });
      // The time of the last check is read on the worker, when the capture is built, and travels
      // by value with the posted call.
      poster_.post([this, last_check = backend_.last_check_time()] { on_cache_ready(last_check); });
    } catch (...) {
      poster_.post([this, error = error_text(std::current_exception())] { on_cache_failed(error); });
    }
  });
}

// Runs on the UI thread. The server comes first: if it cannot start, the function leaves through
// on_cache_failed with cache_ready_ still false and neither the schedule nor the blinking started.
void StimmwaageTrayApp::on_cache_ready(std::optional<WallTime> last_check) {
  try {
    server_ = services_.start_server(settings_.site_dir, port_);
  } catch (...) {
    on_cache_failed(error_text(std::current_exception()));
    return;
  }
  cache_ready_ = true;
  // Without an earlier check the label keeps the "none" text set by the constructor.
  if (last_check) set_last_check(*last_check);
  schedule_timer_.start(milliseconds(timings_.schedule_wake));
  blink_timer_.start(milliseconds(timings_.blink_period));
  set_status(std::string(texts::READY), false);
}

void StimmwaageTrayApp::on_cache_failed(const std::string& error) {
  std::cerr << "Stimmwaage Monitor: " << error << '\n';
  set_status(fmt::format(fmt::runtime(texts::START_FAILED), error), false);
}

void StimmwaageTrayApp::request_job(void (CheckCycle::*job)()) {
  if (ended_) return;
  // exchange sets the flag and returns its old value in one step, so of two requests only the
  // first sees false and goes on. The flag is taken when the job is queued, not when it begins, so
  // a job still waiting behind the cache start also turns further requests away.
  if (state_.check_running.exchange(true)) {
    set_status(std::string(texts::CHECK_ALREADY_RUNNING), state_.alert.load());
    return;
  }
  worker_.post([this, job] {
    ((*cycle_).*job)();
    // Cleared on the worker after the job has returned; until then both the schedule and the user
    // get the "already running" line.
    state_.check_running = false;
  });
}

void StimmwaageTrayApp::check_now() { request_job(&CheckCycle::run_check); }

void StimmwaageTrayApp::publish_now() { request_job(&CheckCycle::publish_now); }

void StimmwaageTrayApp::schedule_tick() {
  // While a check runs the due time has passed; each tick says so, as a second request would.
  if (now_() >= state_.next_check_at.load()) check_now();
}

// With an alert set, each tick flips the remembered phase, so the icon alternates between the
// alert and the normal image. Without one, each tick puts the normal image back, which is how the
// icon recovers after code that merely clears the flag.
void StimmwaageTrayApp::blink() {
  if (state_.alert.load()) {
    const bool visible = !state_.blink_visible.load();
    state_.blink_visible = visible;
    tray_image_->set(visible);
  } else {
    tray_image_->set(false);
  }
}

void StimmwaageTrayApp::tick_next_label() {
  if (!root_) return;
  root_->next_label->setText(
      QString::fromStdString(countdown_text(remaining_seconds(now_(), state_.next_check_at.load()))));
}

// Sets the alert flag along with the text. A caller that only wants to change the line must pass
// state_.alert.load(), because the default of false would end a blinking alert.
void StimmwaageTrayApp::set_status(const std::string& message, bool alert) {
  state_.alert = alert;
  if (root_) root_->status_label->setText(QString::fromStdString(message));
}

void StimmwaageTrayApp::set_last_check(WallTime when) {
  if (root_) {
    root_->last_check_label->setText(
        QString::fromStdString(fmt::format(fmt::runtime(texts::LAST_CHECK_LINE), german_local_time(when))));
  }
}

void StimmwaageTrayApp::acknowledge() {
  // Cleared before the write, so the blinking ends even if the backend cannot store the
  // acknowledgement; the failure then shows in the status line only.
  state_.alert = false;
  try {
    backend_.write_status(std::string(texts::ACKNOWLEDGED), false);
  } catch (...) {
    set_status(fmt::format(fmt::runtime(texts::ACKNOWLEDGE_FAILED), error_text(std::current_exception())), false);
    return;
  }
  set_status(std::string(texts::ACKNOWLEDGED), false);
}

void StimmwaageTrayApp::exit_app() {
  if (ended_) return;
  // Set before anything is taken down, so that a second call, the destructor, or a late job or
  // reload request returns at once.
  ended_ = true;
  state_.stop_event.set();
  schedule_timer_.stop();
  blink_timer_.stop();
  countdown_timer_.stop();
  tray_icon_->hide();
  // Empty when the cache never became ready or the server failed to start; otherwise calling it
  // shuts the server down.
  if (server_) {
    server_();
    server_ = nullptr;
  }
  // A running check ends at its next page; a publication or a scrape run is let finish.
  backend_.request_stop();
  worker_.stop();
  // reject does not emit accepted, so the handler that reads and applies the settings again does
  // not run during the shutdown.
  if (settings_dialog_) settings_dialog_->reject();
  // The publish window and the settings dialog belong to the main window and go with it.
  publish_window_ = nullptr;
  root_.reset();
  QCoreApplication::quit();
}

void StimmwaageTrayApp::show_window() {
  if (!root_) return;
  // showNormal also restores a minimised window, which hide_window leaves behind when there is no
  // tray.
  root_->showNormal();
  root_->raise();
  root_->activateWindow();
  root_->setFocus(Qt::ActiveWindowFocusReason);
}

void StimmwaageTrayApp::hide_window() {
  if (!root_) return;
  if (tray_available_) {
    root_->hide();
  } else {
    // Without a tray icon a hidden window could not be brought back, so it is only minimised.
    root_->showMinimized();
  }
}

void StimmwaageTrayApp::on_close_request() {
  if (tray_available_) {
    hide_window();
    return;
  }
  // Without a tray, closing the window is the only way to end the program; it ends once the
  // window's own close handling is over.
  if (services_.confirm_exit && services_.confirm_exit(root_.get())) post([this] { exit_app(); });
}

void StimmwaageTrayApp::on_unmap() {
  // Hiding the window unmaps it too; isMinimized singles out the user's minimising, which with a
  // tray means hiding it there. The delayed call tests root_ again because exit_app may have run
  // meanwhile.
  if (!tray_available_ || !root_ || !root_->isMinimized()) return;
  QTimer::singleShot(milliseconds(timings_.hide_after_minimise), &ui_context_, [this] {
    if (root_) root_->hide();
  });
}

void StimmwaageTrayApp::open_site() { services_.open_url(url_); }

void StimmwaageTrayApp::update_autostart_label() {
  if (!root_) return;
  const bool enabled = services_.autostart.is_enabled();
  root_->autostart_label->setText(qt_text(enabled ? texts::AUTOSTART_ON_LINE : texts::AUTOSTART_OFF_LINE));
  autostart_action_->setChecked(enabled);
}

void StimmwaageTrayApp::toggle_autostart() {
  const bool enable = !services_.autostart.is_enabled();
  try {
    services_.autostart.set(enable);
  } catch (const std::exception& error) {
    // The window shows nothing of it; the line and the check mark keep the state in force.
    std::cerr << "Autostart: " << error.what() << '\n';
    // The click has already flipped the menu's check mark, so it is set back to the state the
    // autostart service reports.
    update_autostart_label();
    return;
  }
  update_autostart_label();
  set_status(std::string(enable ? texts::AUTOSTART_SWITCHED_ON : texts::AUTOSTART_SWITCHED_OFF), state_.alert.load());
}

void StimmwaageTrayApp::open_settings() {
  if (!root_) return;
  // Only one dialog exists at a time. It deletes itself on closing, which empties the QPointer, so
  // the next call builds a new one from the current settings while a call during its life just
  // brings it forward.
  if (!settings_dialog_) {
    SettingsDialogParts parts;
    parts.file = settings_.settings_file;
    parts.values = settings_.file_values;
    parts.defaults = cache::settings_from([](std::string_view name) { return cache::process_environment(name); });
    parts.default_site_url = STIMMWAAGE_BASE_URL_DEFAULT;
    parts.notes = settings_.notes;
    parts.publish_target_problem = services_.publish_target_problem;
    parts.save = [this](const cache::SettingsFile& values) { services_.save_settings(settings_.settings_file, values); };
    settings_dialog_ = new SettingsDialog(root_.get(), std::move(parts));
    settings_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(settings_dialog_.data(), &QDialog::accepted, &ui_context_, [this] {
      ShellSettings reread = services_.reload_settings();
      // Compared before reread is moved away, and on the file's values, because apply_settings
      // keeps settings_.site_url at the value of the start and would make the change look new each
      // time.
      const bool site_changed = reread.file_values.site_url != settings_.file_values.site_url;
      apply_settings(std::move(reread), std::string(site_changed ? texts::SITE_URL_AFTER_RESTART : texts::SETTINGS_SAVED));
    });
  }
  settings_dialog_->show();
  settings_dialog_->raise();
  settings_dialog_->activateWindow();
}

void StimmwaageTrayApp::apply_settings(ShellSettings settings, const std::string& status) {
  // The polling site and its domain stay those of the start.
  settings.site_domain = settings_.site_domain;
  settings.site_url = settings_.site_url;
  // The running server was started with this folder, so it stays as well.
  settings.site_dir = settings_.site_dir;
  // Has to be computed before the move below overwrites the old interval.
  const bool interval_changed = settings.check_interval != settings_.check_interval;
  settings_ = std::move(settings);
  // Counts from now, not from the last check: going from three hours to one at 10:00 makes the
  // next check due at 11:00. An unchanged interval leaves the due time alone.
  if (interval_changed) state_.next_check_at = now_() + settings_.check_interval;
  // The worker gets its own copy, so it does not read settings_ while the UI thread changes it.
  // The call queues behind a running job, which therefore finishes with its old settings.
  worker_.post([this, copy = settings_] { cycle_->use_settings(copy); });
  refresh_notes();
  tick_next_label();
  set_status(status, state_.alert.load());
}

void StimmwaageTrayApp::reload_settings() {
  if (ended_ || !services_.reload_settings) return;
  apply_settings(services_.reload_settings(), std::string(texts::SETTINGS_RELOADED));
}

void StimmwaageTrayApp::refresh_notes() {
  std::vector<std::string> notes = start_notes_;
  notes.insert(notes.end(), settings_.notes.begin(), settings_.notes.end());
  if (!root_) return;
  root_->set_notes(notes);
  // Each note takes a line, which the window's height has to give.
  fit_window_height(*root_);
}

void StimmwaageTrayApp::show_publish_status_window(const cache::ChangeEntries& entries, const std::string& status_text,
                                                   PublishStage stage, const std::optional<cache::PublishRecord>& record) {
  if (!root_) return;
  // The window is built on the first call and reused for later stages, so a publication updates
  // one window. It stays above the others only for topmost_phase after being built, and the
  // QPointer tells the timer whether it still exists.
  if (!publish_window_) {
    PublishWindowActions actions;
    actions.open_public_site = [this] { open_public_site(); };
    actions.open_local_changes = [this] { open_local_changes(); };
    actions.close_publish_window = [this] { close_publish_window(); };
    publish_window_ = new PublishWindow(root_.get(), window_icon_, QString::fromStdString(settings_.site_domain),
                                        std::move(actions));
    publish_window_->set_topmost(true);
    QTimer::singleShot(milliseconds(timings_.topmost_phase), &ui_context_, [this] {
      if (publish_window_) publish_window_->set_topmost(false);
    });
  }
  publish_window_->show_state(
      QString::fromStdString(format_update_summary(entries)),
      QString::fromStdString(fmt::format(fmt::runtime(texts::PUBLISH_STATUS_LINE), status_text)),
      QString::fromStdString(format_publish_detail(record)), stage);
  publish_window_->showNormal();
  publish_window_->raise();
  publish_window_->activateWindow();
}

// Plays the two stages, building and done, in the same window a real publication uses, with
// made-up entries and without running a check or a publication. The entries are captured by value
// because they must outlast this call.
void StimmwaageTrayApp::simulate_update_prompt() {
  const cache::ChangeEntries entries = test_prompt_entries(now_());
  state_.alert = true;
  show_publish_status_window(entries, std::string(texts::TEST_BUILDING), PublishStage::building, std::nullopt);
  QTimer::singleShot(milliseconds(timings_.test_prompt_second_stage), &ui_context_, [this, entries] {
    show_publish_status_window(entries, std::string(texts::TEST_DONE), PublishStage::done,
                               test_prompt_record(settings_.publish_target.string()));
  });
}

void StimmwaageTrayApp::close_publish_window() {
  if (publish_window_) {
    publish_window_->hide();
    // Later, since the call may come from one of the window's own buttons.
    publish_window_->deleteLater();
    // Emptied at once, so that a new stage arriving before the deletion builds a fresh window
    // instead of using the one about to go.
    publish_window_ = nullptr;
  }
  // Closing the window also ends the alert, but unlike acknowledge it writes no status to the
  // backend. The icon is reset directly rather than at the next blink tick.
  state_.alert = false;
  state_.blink_visible = false;
  tray_image_->set(false);
}

void StimmwaageTrayApp::open_public_site() { services_.open_url(settings_.public_site_url); }

void StimmwaageTrayApp::open_local_changes() { services_.open_url(url_ + "#changes"); }

void StimmwaageTrayApp::update_last_publish_label() {
  if (root_) root_->last_publish_label->setText(QString::fromStdString(backend_.format_publish_label()));
}

void StimmwaageTrayApp::notify_data_changes(std::size_t count) {
  // Stored even without a tray, so last_notification gives the text whether or not a message was
  // shown.
  last_notification_ = cache::data_changes_found_text(count);
  if (tray_available_) {
    tray_icon_->showMessage(qt_text(texts::APP_TITLE), QString::fromStdString(last_notification_),
                            QSystemTrayIcon::Information);
  }
}

}  // namespace stimmwaage::tray
