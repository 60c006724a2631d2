// stimmwaage_cache [--root DIR] [--resources DIR] [COMMAND]: the monitor's stores, change
// check, site data export and publication without the tray, for servers, timers and the shell.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cache/cli/cache_command.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return stimmwaage::cache::run_cache_command(arguments, std::cout, std::cerr,
                                              stimmwaage::cache::default_check_steps(), isatty(STDERR_FILENO) == 1);
}
