/*
 * Wraps each callable in an event of its own type, posts it to the receiver and runs it when the
 * receiver's event loop delivers it.
 */
#include "tray/queued_call.hpp"

#include <QCoreApplication>
#include <QEvent>

namespace stimmwaage::tray {
namespace {

// Registered at run time, so that it differs from other registered event types.
const QEvent::Type CALL_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> call) : QEvent(CALL_EVENT), call_(std::move(call)) {}
  void run() const { call_(); }

 private:
  std::function<void()> call_;
};

}  // namespace

void QueuedCallReceiver::post(std::function<void()> call) {
  auto* event = new CallEvent(std::move(call));
  posted_.fetch_add(1, std::memory_order_release);
  // Qt owns the event from here and deletes it after delivery.
  QCoreApplication::postEvent(this, event);
}

bool QueuedCallReceiver::event(QEvent* event) {
  // Before the event is touched: it was made by the posting thread.
  posted_.load(std::memory_order_acquire);
  if (event->type() != CALL_EVENT) return QObject::event(event);
  static_cast<CallEvent*>(event)->run();
  return true;
}

}  // namespace stimmwaage::tray
