#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cache/monitor/check_steps.hpp"

namespace stimmwaage::cache {

// The stimmwaage_cache program without its process: the arguments after the program name,
// what it prints and its exit code (0 done, 1 failed, 2 unknown arguments, 3 another program
// holds the root for longer than 10 seconds). With err on a terminal, long steps show a
// progress line there.
//   stimmwaage_cache [--root DIR] [--resources DIR] [--config FILE] [COMMAND]
int run_cache_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
int run_cache_command(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                      const CheckSteps& steps, bool err_is_terminal = false);

}  // namespace stimmwaage::cache
