#pragma once

#include <atomic>
#include <functional>

#include <QObject>
#include <QThread>

#include "tray/queued_call.hpp"

namespace stimmwaage::tray {

// The one background thread of the shell: the cache start, the checks and the publications
// run on it one after another, in the order asked for. Every job reaches the user interface
// only by posting back to the UI thread.
class MonitorWorker {
 public:
  MonitorWorker();
  ~MonitorWorker();
  MonitorWorker(const MonitorWorker&) = delete;
  MonitorWorker& operator=(const MonitorWorker&) = delete;

  // Queues the job; after stop it is dropped.
  void post(std::function<void()> job) const;
  // Lets the running job finish, drops the queued ones and joins the thread. Idempotent.
  void stop();
  bool on_worker_thread() const { return QThread::currentThread() == &thread_; }

 private:
  QThread thread_;
  QueuedCallReceiver* context_;  // lives on the thread and dies with it
  // Set by the thread as its last act and read by stop() after the join, so that everything
  // the thread did is ordered before what follows the join also for ThreadSanitizer, which
  // does not see inside Qt's own (uninstrumented) wait.
  std::atomic<bool> ended_{false};
};

}  // namespace stimmwaage::tray
