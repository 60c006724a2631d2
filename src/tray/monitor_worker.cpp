/*
 * Runs posted jobs on a single QThread, whose event loop delivers them through a receiver object
 * moved onto it. Jobs enter through post(), and stop(), which the destructor also calls, ends the
 * loop and joins.
 */
#include "tray/monitor_worker.hpp"

#include "support/digest.hpp"

namespace stimmwaage::tray {

MonitorWorker::MonitorWorker() : context_(new QueuedCallReceiver) {
  thread_.setObjectName(QStringLiteral("monitor worker"));
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  // The thread itself ends only after wait() has returned, so perhaps while the program exits.
  QObject::connect(
      &thread_, &QThread::finished, context_,
      [this] {
        support::release_digest_thread_state();
        ended_.store(true, std::memory_order_release);
      },
      Qt::DirectConnection);
  // Started last, so that both handlers of finished are connected before the thread can end.
  thread_.start();
}

MonitorWorker::~MonitorWorker() { stop(); }

void MonitorWorker::post(std::function<void()> job) const {
  if (!thread_.isRunning()) return;
  context_->post(std::move(job));
}

void MonitorWorker::stop() {
  if (!thread_.isFinished() && thread_.isRunning()) {
    thread_.quit();
    thread_.wait();
  }
  (void)ended_.load(std::memory_order_acquire);
}

}  // namespace stimmwaage::tray
