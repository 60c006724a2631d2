/*
 * Keeps the two stop signals pending instead of letting their default action end the process, so
 * sigwait can hand one over as a return value.
 */
#include "support/stop_signal_wait.hpp"

#ifndef _WIN32

#include <pthread.h>

namespace stimmwaage::support {

StopSignalWait::StopSignalWait() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

int StopSignalWait::wait() const {
  int received = 0;
  sigwait(&signals_, &received);
  return received;
}

}  // namespace stimmwaage::support

#endif
