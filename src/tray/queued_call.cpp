#include "tray/queued_call.hpp"

#include <atomic>

#include <QCoreApplication>
#include <QEvent>

namespace stimmwaage::tray {
namespace {

const QEvent::Type CALL_EVENT = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> call) : QEvent(CALL_EVENT), call_(std::move(call)) {
    published_.store(true, std::memory_order_release);
  }

  void run() {
    if (published_.load(std::memory_order_acquire)) call_();
  }

 private:
  std::function<void()> call_;
  std::atomic<bool> published_ = false;
};

}  // namespace

void QueuedCallReceiver::post(std::function<void()> call) {
  QCoreApplication::postEvent(this, new CallEvent(std::move(call)));
}

bool QueuedCallReceiver::event(QEvent* event) {
  if (event->type() != CALL_EVENT) return QObject::event(event);
  static_cast<CallEvent*>(event)->run();
  return true;
}

}  // namespace stimmwaage::tray
