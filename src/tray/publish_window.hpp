#pragma once

#include <functional>

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "tray/monitor_view.hpp"

namespace stimmwaage::tray {

struct PublishWindowActions {
  std::function<void()> open_public_site;
  std::function<void()> open_local_changes;
  std::function<void()> close_publish_window;
};

// The window that tells what changed and what the publication is doing. Owned by the main
// window; its close button asks the controller to close it.
class PublishWindow : public QWidget {
  Q_OBJECT

 public:
  PublishWindow(QWidget* owner, const QIcon& icon, const QString& site_domain, PublishWindowActions actions);

  // The open buttons work once the publication is no longer being built; the status line is
  // red for a failure, green for success and plain while building.
  void show_state(const QString& summary, const QString& status, const QString& detail, PublishStage stage);
  // Comes up above every other window; the controller ends that after a short while.
  void set_topmost(bool topmost);

  QLabel* summary_label = nullptr;
  QLabel* status_label = nullptr;
  QLabel* detail_label = nullptr;
  QPushButton* online_button = nullptr;
  QPushButton* local_button = nullptr;
  QPushButton* close_button = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  PublishWindowActions actions_;
};

}  // namespace stimmwaage::tray
