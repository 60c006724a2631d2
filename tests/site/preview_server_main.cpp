// The monitor's own preview server on a site folder, for the browser tests: prints its address,
// serves until its standard input closes, then shuts down.
#include <iostream>
#include <string>

#include <unistd.h>

#include "tray/find_port.hpp"
#include "tray/preview_server.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: site_preview_server SITE_FOLDER\n";
    return 2;
  }
  // Away from the program's own port range, so that tests running beside it never compete.
  auto server = stimmwaage::tray::start_server(argv[1], stimmwaage::tray::find_port(20000 + static_cast<int>(getpid() % 20000)));
  std::cout << "http://127.0.0.1:" << server->port() << "/" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server->shutdown();
  return 0;
}
