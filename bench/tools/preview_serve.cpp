// Serves a folder with the preview server until SIGINT or SIGTERM, for benchmarks and by hand:
//   preview_serve FOLDER [PORT]
// Prints "port N" once it listens.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "support/stop_signal_wait.hpp"
#include "tray/find_port.hpp"
#include "tray/preview_server.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [PORT]\n", argv[0]);
    return 2;
  }
  const stimmwaage::support::StopSignalWait stop;
  try {
    auto server = argc == 3 ? stimmwaage::tray::start_server(argv[1], std::stoi(argv[2]))
                            : stimmwaage::tray::start_server(argv[1], stimmwaage::tray::find_port());
    std::printf("port %d\n", server->port());
    std::fflush(stdout);
    stop.wait();
    server->shutdown();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
