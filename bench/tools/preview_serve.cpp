// Serves a folder with the preview server until SIGINT or SIGTERM, for benchmarks and by hand:
//   preview_serve FOLDER [PORT]
// Prints "port N" once it listens.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tray/find_port.hpp"
#include "tray/preview_server.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [PORT]\n", argv[0]);
    return 2;
  }
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Blocked before any thread starts, so every thread leaves them to sigwait below.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    const int port = argc == 3 ? std::stoi(argv[2]) : stimmwaage::tray::find_port();
    auto server = stimmwaage::tray::start_server(argv[1], port);
    std::printf("port %d\n", server->port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server->shutdown();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
