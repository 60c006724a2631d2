/*
 * Shows a label near a widget while the pointer is over it. The object filters the widget's
 * events: Enter creates the label, Leave deletes it.
 */
#include "tray/tool_tip.hpp"

#include <QEvent>

#include "tray/ui_font.hpp"

namespace stimmwaage::tray {

namespace {

constexpr int OFFSET_RIGHT = 16;
constexpr int OFFSET_BELOW = 8;

}  // namespace

// The widget is also the QObject parent, so it deletes this object when it dies itself.
ToolTip::ToolTip(QWidget* widget, QString text) : QObject(widget), widget_(widget), text_(std::move(text)) {
  widget_->installEventFilter(this);
}

bool ToolTip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    if (event->type() == QEvent::Enter) show();
    if (event->type() == QEvent::Leave) hide();
  }
  // The base filter returns false, so the widget still receives the event.
  return QObject::eventFilter(watched, event);
}

void ToolTip::show() {
  // A label that is already up is kept, and an empty text shows nothing.
  if (window_ || text_.isEmpty()) return;
  const QPoint top_left = widget_->mapToGlobal(QPoint(0, 0));
  // A widget 30 pixels high at (100, 200) on the screen puts the label at (116, 238).
  const QPoint position(top_left.x() + OFFSET_RIGHT, top_left.y() + widget_->height() + OFFSET_BELOW);
  // The widget owns the label too; if it deletes the label first, the QPointer turns null and
  // hide() has nothing to do.
  auto* label = new QLabel(text_, widget_, Qt::ToolTip | Qt::FramelessWindowHint);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setFont(ui_font(9));
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: #fff9d8; color: black; border: 1px solid black; padding: 3px 6px; }"));
  label->adjustSize();
  label->move(position);
  label->show();
  window_ = label;
}

void ToolTip::hide() {
  if (!window_) return;
  delete window_.data();
  window_ = nullptr;
}

}  // namespace stimmwaage::tray
