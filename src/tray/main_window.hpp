#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace stimmwaage::tray {

// What the main window's buttons do.
struct MainWindowActions {
  std::function<void()> open_site;
  std::function<void()> check_now;
  std::function<void()> publish_now;
  std::function<void()> simulate_update_prompt;
  std::function<void()> acknowledge;
  std::function<void()> toggle_autostart;
  std::function<void()> open_settings;
  std::function<void()> hide_window;
  std::function<void()> exit_app;
};

// How the window fits the desktop: with a tray it hides into it, without one it minimises
// into the task bar.
struct MainWindowLook {
  QString site_domain;
  bool tray_available = true;
  std::string autostart_place;  // the platform's autostart, for the tooltip
  QString note;                 // the line at the foot
};

// The main window: header, the state lines, two rows of buttons and the note. Closing it
// asks the controller what to do; minimising it is reported, so that the window can leave the
// task bar when a tray holds the program.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(std::function<void()> on_close_request, std::function<void()> on_state_change);

  void build_window(const QImage& logo, const MainWindowLook& look, const MainWindowActions& actions);
  QPushButton* add_button(QBoxLayout* row, const QString& text, std::function<void()> action,
                          const QString& tooltip);
  // The lines about the settings and the start; the label hides when there are none.
  void set_notes(const std::vector<std::string>& notes);

  QLabel* status_label = nullptr;
  QLabel* next_label = nullptr;
  QLabel* last_check_label = nullptr;
  QLabel* autostart_label = nullptr;
  QLabel* last_publish_label = nullptr;
  QLabel* url_label = nullptr;
  QLabel* notes_label = nullptr;
  std::vector<QPushButton*> buttons;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QLabel* add_line(QBoxLayout* layout, int space_above, const char* colour = nullptr, int wrap_width = 0);

  std::function<void()> on_close_request_;
  std::function<void()> on_state_change_;
};

// A label in a fixed text colour.
void set_text_colour(QLabel* label, const char* colour);

}  // namespace stimmwaage::tray
