/*
 * Carries a signal from its handler into Qt's event loop. The handler writes a byte to one socket
 * of a pair; a notifier on the other socket reads it and runs the callback there. The handler
 * finds its socket through a file-level atomic, so the code supports one live object at a time.
 */
#include "tray/stop_signals.hpp"

#include <atomic>
#include <csignal>
#include <system_error>

#include <sys/socket.h>
#include <unistd.h>

namespace stimmwaage::tray {

namespace {

// The one value a signal handler can reach: the writing end of the live StopSignals.
std::atomic<int> signal_socket{-1};
// Filled by the constructor and put back by the destructor.
struct sigaction previous_interrupt {};
struct sigaction previous_terminate {};

extern "C" void write_signal_byte(int) {
  const int socket = signal_socket.load();
  // Negative while no object is live; a signal then writes nothing.
  if (socket < 0) return;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(socket, &byte, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  notifier_ = std::make_unique<QSocketNotifier>(sockets_[1], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    char byte = 0;
    // Takes one byte per activation. Bytes of further signals keep the socket readable, so the
    // notifier fires again for them.
    [[maybe_unused]] const auto read = ::read(sockets_[1], &byte, 1);
    on_signal_();
  });
  // Stored before the handlers are installed, so that their first run already finds the socket.
  signal_socket = sockets_[0];
  struct sigaction action {};
  action.sa_handler = write_signal_byte;
  sigemptyset(&action.sa_mask);
  // System calls that a signal interrupts are restarted where possible instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previous_interrupt);
  ::sigaction(SIGTERM, &action, &previous_terminate);
}

// The old handlers return before the socket number is cleared, and the notifier goes before the
// descriptor it watches is closed.
StopSignals::~StopSignals() {
  ::sigaction(SIGINT, &previous_interrupt, nullptr);
  ::sigaction(SIGTERM, &previous_terminate, nullptr);
  signal_socket = -1;
  notifier_.reset();
  ::close(sockets_[0]);
  ::close(sockets_[1]);
}

}  // namespace stimmwaage::tray
