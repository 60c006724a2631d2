#pragma once

#include <functional>
#include <vector>

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "tray/tool_tip.hpp"

namespace stimmwaage::tray {

// What the main window's buttons do.
struct MainWindowActions {
  std::function<void()> open_site;
  std::function<void()> check_now;
  std::function<void()> simulate_update_prompt;
  std::function<void()> acknowledge;
  std::function<void()> toggle_autostart;
  std::function<void()> hide_window;
};

// The main window: header, the five state lines, two rows of buttons and the note. Closing it
// asks to hide it instead; minimising it is reported, so that the window can leave the task bar.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(std::function<void()> on_close_request, std::function<void()> on_state_change);

  void build_window(const QImage& logo, const QString& site_domain, const MainWindowActions& actions);
  QPushButton* add_button(QBoxLayout* row, const QString& text, std::function<void()> action,
                          const QString& tooltip);

  QLabel* status_label = nullptr;
  QLabel* next_label = nullptr;
  QLabel* autostart_label = nullptr;
  QLabel* last_publish_label = nullptr;
  QLabel* url_label = nullptr;
  std::vector<QPushButton*> buttons;
  std::vector<ToolTip*> tooltips;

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
