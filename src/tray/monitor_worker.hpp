#pragma once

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
};

}  // namespace stimmwaage::tray
