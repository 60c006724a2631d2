#pragma once

#include <functional>
#include <memory>

#include <QSocketNotifier>

namespace stimmwaage::tray {

// Turns SIGINT and SIGTERM into a call on the UI thread's event loop while it lives; the
// previous handlers come back when it dies. A signal handler may do almost nothing, so it
// only writes a byte into a socket pair whose other end the event loop watches.
class StopSignals {
 public:
  explicit StopSignals(std::function<void()> on_signal);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  int sockets_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> on_signal_;
};

}  // namespace stimmwaage::tray
