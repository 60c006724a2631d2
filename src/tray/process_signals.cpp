/*
 * Carries a signal from its handler to the event loop as one byte through a socket pair. The
 * constructor makes the pair, watches the reading end and only then installs the handlers. The
 * handler finds the writing end through a file-wide atomic, so the code relies on one live object
 * at a time.
 */
#include "tray/process_signals.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <system_error>

#include <sys/socket.h>
#include <unistd.h>

namespace stimmwaage::tray {

namespace {

constexpr std::array HANDLED_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};

// The one value a signal handler can reach: the writing end of the live ProcessSignals.
std::atomic<int> signal_socket{-1};
// Filled by the constructor and put back by the destructor, index for index with HANDLED_SIGNALS.
std::array<struct sigaction, HANDLED_SIGNALS.size()> previous_actions{};

extern "C" void write_signal_byte(int signal) {
  const int socket = signal_socket.load();
  if (socket < 0) return;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const auto written = ::write(socket, &byte, 1);
}

}  // namespace

const char* signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGUSR1: return "SIGUSR1";
    default: return "Signal";
  }
}

ProcessSignals::ProcessSignals(std::function<void(int)> on_signal) : on_signal_(std::move(on_signal)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  notifier_ = std::make_unique<QSocketNotifier>(sockets_[1], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
    unsigned char byte = 0;
    // Takes one byte per activation; the notifier fires again while more are waiting, so two
    // queued signals give two calls.
    if (::read(sockets_[1], &byte, 1) == 1) on_signal_(byte);
  });
  signal_socket = sockets_[0];
  struct sigaction action {};
  action.sa_handler = write_signal_byte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) ::sigaction(HANDLED_SIGNALS[i], &action, &previous_actions[i]);
}

ProcessSignals::~ProcessSignals() {
  // The old handlers return first, so that no later signal starts a write to a socket about to be
  // closed.
  for (std::size_t i = 0; i < HANDLED_SIGNALS.size(); ++i) ::sigaction(HANDLED_SIGNALS[i], &previous_actions[i], nullptr);
  signal_socket = -1;
  notifier_.reset();
  ::close(sockets_[0]);
  ::close(sockets_[1]);
}

}  // namespace stimmwaage::tray
