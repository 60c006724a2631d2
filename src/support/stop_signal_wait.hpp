#pragma once

#ifndef _WIN32

#include <csignal>

namespace stimmwaage::support {

// For a program that serves until it is told to stop: blocks SIGINT and SIGTERM from the
// moment it is made, so made before any thread starts, every thread leaves them to wait().
class StopSignalWait {
 public:
  StopSignalWait();
  // Returns the signal once one of the two arrives.
  int wait() const;

 private:
  sigset_t signals_;
};

}  // namespace stimmwaage::support

#endif
