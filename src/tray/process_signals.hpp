#pragma once

#include <functional>
#include <memory>

#include <QSocketNotifier>

namespace stimmwaage::tray {

// Turns SIGINT, SIGTERM, SIGHUP and SIGUSR1 into calls on the UI thread's event loop while it
// lives, with the signal's number; the previous handlers come back when it dies. A signal
// handler may do almost nothing, so it only writes the number into a socket pair whose other
// end the event loop watches.
class ProcessSignals {
 public:
  explicit ProcessSignals(std::function<void(int signal)> on_signal);
  ~ProcessSignals();
  ProcessSignals(const ProcessSignals&) = delete;
  ProcessSignals& operator=(const ProcessSignals&) = delete;

 private:
  int sockets_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> on_signal_;
};

// "SIGTERM" and so on, for the closing line.
const char* signal_name(int signal);

}  // namespace stimmwaage::tray
