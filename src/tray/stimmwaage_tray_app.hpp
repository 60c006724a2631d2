#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include "tray/check_cycle.hpp"
#include "tray/main_window.hpp"
#include "tray/monitor_backend.hpp"
#include "tray/monitor_state.hpp"
#include "tray/monitor_view.hpp"
#include "tray/publish_window.hpp"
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
// window, the scheduler, the blinking and the status line. Lives on the UI thread; the
// threads that it starts reach the windows only by posting.
class StimmwaageTrayApp final : public MonitorView {
 public:
  explicit StimmwaageTrayApp(TrayAppParts parts, bool start_hidden = false);
  ~StimmwaageTrayApp() override;
  StimmwaageTrayApp(const StimmwaageTrayApp&) = delete;
  StimmwaageTrayApp& operator=(const StimmwaageTrayApp&) = delete;

  // launch, then the UI event loop until exit_app.
  void start();
  // Everything of start before the event loop.
  void launch();

  void check_now();
  void run_check();
  void schedule_loop();
  void blink_loop();
  void tick_next_label();
  void set_status(const std::string& message, bool alert = false) override;
  void acknowledge();
  void exit_app();

  void show_window();
  void hide_window();
  void on_unmap();
  void open_site();
  void update_autostart_label();
  void toggle_autostart();

  void show_publish_status_window(const Json& entries, const std::string& status_text, PublishStage stage,
                                  const std::optional<Json>& record) override;
  void simulate_update_prompt();
  void close_publish_window();
  void open_public_site();
  void open_local_changes();
  void update_last_publish_label() override;

  // The tray menu's handlers: each posts its action to the UI thread.
  void menu_open();
  void menu_check();
  void menu_test_prompt();
  void menu_ack();
  void menu_autostart();
  void menu_show();
  void menu_exit();

  // For tests and the screenshot: what the user sees.
  MainWindow* main_window() const { return root_.get(); }
  PublishWindow* publish_window() const { return publish_window_; }
  QSystemTrayIcon& tray_icon() { return *tray_icon_; }
  QMenu& tray_menu() { return *tray_menu_; }
  const MonitorState& state() const { return state_; }
  MonitorState& state() { return state_; }
  bool tray_shows_alert_image() const { return tray_image_->showing_alert(); }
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

  MonitorBackend& backend_;
  ShellSettings settings_;
  ShellServices services_;
  ShellTimings timings_;
  WallClock now_;
  // The target of everything posted to the UI thread; queued calls die with it.
  QObject ui_context_;
  UiPoster poster_;

  bool start_hidden_;
  std::unique_ptr<MainWindow> root_;
  QIcon window_icon_;
  MonitorState state_;
  QPointer<PublishWindow> publish_window_;
  ServerShutdown server_;
  int port_ = 0;
  std::string url_;
  QImage icon_normal_;
  QImage icon_alert_;
  QImage logo_image_;
  std::unique_ptr<QMenu> tray_menu_;
  std::unique_ptr<QSystemTrayIcon> tray_icon_;
  std::unique_ptr<TrayImage> tray_image_;
  std::unique_ptr<CheckCycle> cycle_;
  std::string last_notification_;

  std::thread scheduler_thread_;
  std::thread blink_thread_;
  std::vector<std::thread> check_threads_;
};

}  // namespace stimmwaage::tray
