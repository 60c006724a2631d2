#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace stimmwaage::tray {

// A small hover note of one widget: shown while the pointer is over the widget, 16 pixels
// right of its left edge and 8 pixels below its bottom edge.
class ToolTip : public QObject {
  Q_OBJECT

 public:
  ToolTip(QWidget* widget, QString text);

  void show();
  void hide();

  QWidget* widget() const { return widget_; }
  const QString& text() const { return text_; }
  // The tooltip's own window while it is shown, else null.
  QLabel* window() const { return window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget_;
  QString text_;
  QPointer<QLabel> window_;
};

}  // namespace stimmwaage::tray
