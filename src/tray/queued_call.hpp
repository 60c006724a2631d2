#pragma once

#include <atomic>
#include <functional>

#include <QObject>

namespace stimmwaage::tray {

// Runs callables posted from any thread on its own thread, one at a time, in posting order,
// from that thread's event loop. Calls still queued when it dies are dropped.
//
// Qt's event queue orders a call after its posting with locks of its own, which
// ThreadSanitizer cannot see; so each posting ends with a release on a counter of the receiver,
// and each event is handled after an acquire on it: everything the posting thread did before
// posting, the event itself included, is then visibly done when the call runs.
class QueuedCallReceiver : public QObject {
 public:
  // Lives on the thread of its parent (or, without one, on the thread that makes it).
  explicit QueuedCallReceiver(QObject* parent = nullptr) : QObject(parent) {}

  void post(std::function<void()> call);

 protected:
  bool event(QEvent* event) override;

 private:
  std::atomic<unsigned long> posted_ = 0;
};

}  // namespace stimmwaage::tray
