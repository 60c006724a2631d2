#pragma once

#include <functional>

#include <QObject>

namespace stimmwaage::tray {

// Runs callables posted from any thread on its own thread, one at a time, in posting order,
// from that thread's event loop. Calls still queued when it dies are dropped.
//
// Qt's event queue orders a call after its posting with locks of its own, which
// ThreadSanitizer cannot see; so each call travels in an event that is published with a
// release store once it is complete and read with an acquire load before the call runs, and
// everything the posting thread did before posting is visibly done when the call runs.
class QueuedCallReceiver : public QObject {
 public:
  // Lives on the thread of its parent (or, without one, on the thread that makes it).
  explicit QueuedCallReceiver(QObject* parent = nullptr) : QObject(parent) {}

  void post(std::function<void()> call);

 protected:
  bool event(QEvent* event) override;
};

}  // namespace stimmwaage::tray
