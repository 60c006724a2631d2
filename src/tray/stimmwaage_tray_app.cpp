#include "tray/stimmwaage_tray_app.hpp"

#include <exception>
#include <iostream>

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QTimer>

#include <fmt/format.h>

#include "cache/monitor/check_decision.hpp"
#include "tray/countdown.hpp"
#include "tray/preview_server.hpp"
#include "tray/qt_text.hpp"
#include "tray/tray_texts.hpp"
#include "tray/update_summary.hpp"

namespace stimmwaage::tray {

namespace {

QIcon icon_of(const QImage& image) { return QIcon(QPixmap::fromImage(image)); }

int milliseconds(std::chrono::milliseconds duration) { return static_cast<int>(duration.count()); }

// The window's size is meant for Segoe UI at 9 points; a taller platform font needs more
// height, which the window gets instead of cutting its last lines off.
void fit_window_height(QWidget& window) {
  const int needed = window.layout()->totalHeightForWidth(window.width());
  if (needed > window.height()) window.resize(window.width(), needed);
}

}  // namespace

StimmwaageTrayApp::StimmwaageTrayApp(TrayAppParts parts, bool start_hidden)
    : backend_(parts.backend), settings_(std::move(parts.settings)), services_(std::move(parts.services)),
      timings_(parts.timings), now_(std::move(parts.now)), poster_(&ui_context_), start_hidden_(start_hidden) {
  root_ = std::make_unique<MainWindow>([this] { hide_window(); }, [this] { on_unmap(); });
  root_->hide();
  root_->setWindowTitle(qt_text(texts::APP_TITLE));
  root_->resize(780, 340);
  root_->setMinimumSize(700, 315);

  window_icon_ = icon_of(services_.make_icon(false, 128));
  root_->setWindowIcon(window_icon_);
  QApplication::setWindowIcon(window_icon_);

  port_ = services_.find_port();
  url_ = preview_address(port_);
  state_.next_check_at = now_() + timings_.poll_interval;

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
  fit_window_height(*root_);
  root_->status_label->setText(qt_text(texts::INITIALISING));
  root_->url_label->setText(QString::fromStdString(url_));
  update_last_publish_label();

  cycle_ = std::make_unique<CheckCycle>(backend_, settings_, state_, poster_, *this, timings_, now_);
}

StimmwaageTrayApp::~StimmwaageTrayApp() {
  state_.stop_event.set();
  for (auto* thread : {&scheduler_thread_, &blink_thread_}) {
    if (thread->joinable()) thread->join();
  }
  for (auto& thread : check_threads_) {
    if (thread.joinable()) thread.join();
  }
  if (server_) server_();
}

void StimmwaageTrayApp::build_window() {
  MainWindowActions actions;
  actions.open_site = [this] { open_site(); };
  actions.check_now = [this] { check_now(); };
  actions.simulate_update_prompt = [this] { simulate_update_prompt(); };
  actions.acknowledge = [this] { acknowledge(); };
  actions.toggle_autostart = [this] { toggle_autostart(); };
  actions.hide_window = [this] { hide_window(); };
  root_->build_window(logo_image_, QString::fromStdString(settings_.site_domain), actions);
}

void StimmwaageTrayApp::build_tray_menu() {
  const auto add = [this](std::string_view text, void (StimmwaageTrayApp::*handler)()) {
    QAction* action = tray_menu_->addAction(qt_text(text));
    QObject::connect(action, &QAction::triggered, &ui_context_, [this, handler] { (this->*handler)(); });
    return action;
  };
  tray_menu_->setDefaultAction(add(texts::MENU_OPEN_SITE, &StimmwaageTrayApp::menu_open));
  add(texts::MENU_CHECK_NOW, &StimmwaageTrayApp::menu_check);
  add(texts::MENU_TEST_PROMPT, &StimmwaageTrayApp::menu_test_prompt);
  add(texts::MENU_ACKNOWLEDGE, &StimmwaageTrayApp::menu_ack);
  add(texts::MENU_AUTOSTART, &StimmwaageTrayApp::menu_autostart);
  add(texts::MENU_SHOW, &StimmwaageTrayApp::menu_show);
  add(texts::MENU_EXIT, &StimmwaageTrayApp::menu_exit);
  tray_icon_->setContextMenu(tray_menu_.get());
  // A click on the icon does what the default item does.
  QObject::connect(tray_icon_.get(), &QSystemTrayIcon::activated, &ui_context_,
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger) menu_open();
                   });
}

void StimmwaageTrayApp::menu_open() { post([this] { open_site(); }); }
void StimmwaageTrayApp::menu_check() { post([this] { check_now(); }); }
void StimmwaageTrayApp::menu_test_prompt() { post([this] { simulate_update_prompt(); }); }
void StimmwaageTrayApp::menu_ack() { post([this] { acknowledge(); }); }
void StimmwaageTrayApp::menu_autostart() { post([this] { toggle_autostart(); }); }
void StimmwaageTrayApp::menu_show() { post([this] { show_window(); }); }
void StimmwaageTrayApp::menu_exit() { post([this] { exit_app(); }); }

void StimmwaageTrayApp::start() {
  launch();
  QApplication::exec();
}

void StimmwaageTrayApp::launch() {
  backend_.initialize_cache();
  server_ = services_.start_server(settings_.site_dir, port_);
  // The toolkit runs the tray icon's messages on the UI event loop; its handlers post all the same.
  tray_icon_->show();
  scheduler_thread_ = std::thread([this] { schedule_loop(); });
  blink_thread_ = std::thread([this] { blink_loop(); });
  set_status(std::string(texts::READY), false);
  update_autostart_label();
  tick_next_label();
  if (!start_hidden_) QTimer::singleShot(milliseconds(timings_.show_delay), &ui_context_, [this] { show_window(); });
}

void StimmwaageTrayApp::check_now() {
  check_threads_.emplace_back([this] { run_check(); });
}

void StimmwaageTrayApp::run_check() { cycle_->run_check(); }

void StimmwaageTrayApp::schedule_loop() { cycle_->schedule_loop(); }

void StimmwaageTrayApp::blink_loop() {
  while (!state_.stop_event.is_set()) {
    if (state_.alert.load()) {
      const bool visible = !state_.blink_visible.load();
      state_.blink_visible = visible;
      tray_image_->set(visible);
    } else {
      tray_image_->set(false);
    }
    state_.stop_event.wait_for(timings_.blink_period);
  }
}

void StimmwaageTrayApp::tick_next_label() {
  if (!root_) return;
  root_->next_label->setText(
      QString::fromStdString(countdown_text(remaining_seconds(now_(), state_.next_check_at.load()))));
  if (!state_.stop_event.is_set()) {
    QTimer::singleShot(milliseconds(timings_.countdown_tick), &ui_context_, [this] { tick_next_label(); });
  }
}

void StimmwaageTrayApp::set_status(const std::string& message, bool alert) {
  state_.alert = alert;
  if (root_) root_->status_label->setText(QString::fromStdString(message));
}

void StimmwaageTrayApp::acknowledge() {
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
  state_.stop_event.set();
  try {
    tray_icon_->hide();
  } catch (...) {
    // The program ends either way.
  }
  if (server_) {
    server_();
    server_ = nullptr;
  }
  publish_window_ = nullptr;
  root_.reset();
  QCoreApplication::quit();
}

void StimmwaageTrayApp::show_window() {
  if (!root_) return;
  root_->showNormal();
  root_->raise();
  root_->activateWindow();
  root_->setFocus(Qt::ActiveWindowFocusReason);
}

void StimmwaageTrayApp::hide_window() {
  if (root_) root_->hide();
}

void StimmwaageTrayApp::on_unmap() {
  if (!root_ || !root_->isMinimized()) return;
  QTimer::singleShot(milliseconds(timings_.hide_after_minimise), &ui_context_, [this] { hide_window(); });
}

void StimmwaageTrayApp::open_site() { services_.open_url(url_); }

void StimmwaageTrayApp::update_autostart_label() {
  if (!root_) return;
  const bool enabled = services_.autostart.is_enabled();
  root_->autostart_label->setText(qt_text(enabled ? texts::AUTOSTART_ON_LINE : texts::AUTOSTART_OFF_LINE));
}

void StimmwaageTrayApp::toggle_autostart() {
  const bool enable = !services_.autostart.is_enabled();
  try {
    services_.autostart.set(enable);
  } catch (const std::exception& error) {
    // The window shows nothing of it; the line keeps the state that is still in force.
    std::cerr << "Autostart: " << error.what() << '\n';
    return;
  }
  update_autostart_label();
  set_status(std::string(enable ? texts::AUTOSTART_SWITCHED_ON : texts::AUTOSTART_SWITCHED_OFF), state_.alert.load());
}

void StimmwaageTrayApp::show_publish_status_window(const Json& entries, const std::string& status_text,
                                                   PublishStage stage, const std::optional<Json>& record) {
  if (!root_) return;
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

void StimmwaageTrayApp::simulate_update_prompt() {
  const Json entries = test_prompt_entries(now_());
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
    publish_window_ = nullptr;
  }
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
  last_notification_ = cache::data_changes_found_text(count);
  tray_icon_->showMessage(qt_text(texts::APP_TITLE), QString::fromStdString(last_notification_),
                          QSystemTrayIcon::Information);
}

}  // namespace stimmwaage::tray
