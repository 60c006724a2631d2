#include "tray/monitor_worker.hpp"

namespace stimmwaage::tray {

MonitorWorker::MonitorWorker() : context_(new QueuedCallReceiver) {
  thread_.setObjectName(QStringLiteral("monitor worker"));
  context_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

MonitorWorker::~MonitorWorker() { stop(); }

void MonitorWorker::post(std::function<void()> job) const {
  if (!thread_.isRunning()) return;
  context_->post(std::move(job));
}

void MonitorWorker::stop() {
  if (thread_.isFinished() || !thread_.isRunning()) return;
  thread_.quit();
  thread_.wait();
}

}  // namespace stimmwaage::tray
