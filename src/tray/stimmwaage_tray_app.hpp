#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "tray/check_cycle.hpp"
#include "tray/main_window.hpp"
#include "tray/monitor_backend.hpp"
#include "tray/monitor_state.hpp"
#include "tray/monitor_view.hpp"
#include "tray/monitor_worker.hpp"
#include "tray/publish_window.hpp"
#include "tray/settings_dialog.hpp"
#include "tray/shell_services.hpp"
#include "tray/tray_image.hpp"
#include "tray/ui_poster.hpp"

namespace stimmwaage::tray {

// What the controller is built from; the program passes the real ones, tests their fakes.
struct TrayAppParts {
  MonitorBackend& backend;
  ShellSettings settings;
  ShellServices services;
  ShellTimings timings{};
  WallClock now = [] { return std::chrono::system_clock::now(); };
};

// The tray program's controller: the main window, the tray icon and its menu, the publish
// window, the schedule, the blinking and the status line, all on the UI thread with its
// timers; the cache start, the checks and the publications run one after another on the
// worker thread, which reaches the windows only by posting.
class StimmwaageTrayApp final : public MonitorView {
 public:
  explicit StimmwaageTrayApp(TrayAppParts parts, bool start_hidden = false);
  ~StimmwaageTrayApp() override;
  StimmwaageTrayApp(const StimmwaageTrayApp&) = delete;
  StimmwaageTrayApp& operator=(const StimmwaageTrayApp&) = delete;

  // launch, then the UI event loop until exit_app; returns the exit status.
  int start();
  // Everything of start before the event loop: the window and the tray icon at once, the
  // cache start on the worker; the server and the schedule follow once the cache is ready.
  void launch();

  void check_now();
  void publish_now();
  void tick_next_label();
  void set_status(const std::string& message, bool alert = false) override;
  void set_last_check(WallTime when) override;
  void acknowledge();
  // Ends the program in order: timers, tray icon, server, the worker (a running check stops
  // at its next page), the windows, then the event loop.
  void exit_app();

  void show_window();
  void hide_window();
  void on_close_request();
  void on_unmap();
  void open_site();
  void update_autostart_label();
  void toggle_autostart();
  void open_settings();
  // Takes the settings as read again: the window's lines, the publication's target, the interval.
  void apply_settings(ShellSettings settings, const std::string& status);
  // Reads the settings file again (SIGHUP).
  void reload_settings();

  void show_publish_status_window(const cache::ChangeEntries& entries, const std::string& status_text, PublishStage stage,
                                  const std::optional<cache::PublishRecord>& record) override;
  void simulate_update_prompt();
  void close_publish_window();
  void open_public_site();
  void open_local_changes();
  void update_last_publish_label() override;

  // The tray menu's handlers: each posts its action to the UI thread.
  void menu_open();
  void menu_check();
  void menu_publish();
  void menu_test_prompt();
  void menu_ack();
  void menu_autostart();
  void menu_settings();
  void menu_show();
  void menu_exit();

  // For tests and the screenshot: what the user sees.
  MainWindow* main_window() const { return root_.get(); }
  PublishWindow* publish_window() const { return publish_window_; }
  SettingsDialog* settings_dialog() const { return settings_dialog_; }
  QSystemTrayIcon& tray_icon() { return *tray_icon_; }
  QMenu& tray_menu() { return *tray_menu_; }
  QAction& autostart_action() { return *autostart_action_; }
  const MonitorState& state() const { return state_; }
  MonitorState& state() { return state_; }
  bool tray_shows_alert_image() const { return tray_image_->showing_alert(); }
  bool cache_ready() const { return cache_ready_; }
  bool tray_available() const { return tray_available_; }
  const ShellSettings& settings() const { return settings_; }
  int port() const { return port_; }
  const std::string& url() const { return url_; }
  const std::string& last_notification() const { return last_notification_; }
  const QImage& icon_normal() const { return icon_normal_; }
  const QImage& icon_alert() const { return icon_alert_; }

 private:
  void notify_data_changes(std::size_t count) override;
  void build_window();
  void build_tray_menu();
  void post(std::function<void()> call) { poster_.post(std::move(call)); }
  // Hands a check or a publication to the worker, or says that one is running.
  void request_job(void (CheckCycle::*job)());
  void on_cache_ready(std::optional<WallTime> last_check);
  void on_cache_failed(const std::string& error);
  void blink();
  void schedule_tick();
  void refresh_notes();

  MonitorBackend& backend_;
  ShellSettings settings_;
  ShellServices services_;
  ShellTimings timings_;
  WallClock now_;
  // The target of everything posted to the UI thread; queued calls die with it.
  QObject ui_context_;
  UiPoster poster_;

  bool start_hidden_;
  bool tray_available_;
  bool cache_ready_ = false;
  bool ended_ = false;
  std::vector<std::string> start_notes_;
  std::unique_ptr<MainWindow> root_;
  QIcon window_icon_;
  MonitorState state_;
  QPointer<PublishWindow> publish_window_;
  QPointer<SettingsDialog> settings_dialog_;
  ServerShutdown server_;
  int port_ = 0;
  std::string url_;
  QImage icon_normal_;
  QImage icon_alert_;
  QImage logo_image_;
  std::unique_ptr<QMenu> tray_menu_;
  QAction* autostart_action_ = nullptr;
  std::unique_ptr<QSystemTrayIcon> tray_icon_;
  std::unique_ptr<TrayImage> tray_image_;
  std::unique_ptr<CheckCycle> cycle_;
  std::string last_notification_;

  QTimer schedule_timer_;
  QTimer blink_timer_;
  QTimer countdown_timer_;
  MonitorWorker worker_;
};

// "3 Stunden", "45 Minuten": the interval as the window's note names it.
std::string interval_text(std::chrono::seconds interval);

}  // namespace stimmwaage::tray
