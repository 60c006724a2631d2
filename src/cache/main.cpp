// stimmwaage_cache [--root DIR] [--resources DIR] [init|check|export]: the monitor's stores,
// change check and site data export without the tray, for servers, cron and the shell.
#include <iostream>
#include <string>
#include <vector>

#include "cache/cli/cache_command.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return stimmwaage::cache::run_cache_command(arguments, std::cout, std::cerr);
}
