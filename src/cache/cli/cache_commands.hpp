#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "cache/monitor/check_steps.hpp"
#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::cache {

// What a command gets: the folders the options chose, where to print, the heavy steps.
struct CommandContext {
  const RuntimePaths& paths;
  std::ostream& out;
  std::ostream& err;
  const CheckSteps& steps;
};

// One command of the program. A command that throws ends the program with exit code 1 and
// the error's text on standard error, behind the failure prefix when it has one.
struct CacheCommand {
  std::string_view name;
  std::string_view summary;         // one line for the usage text
  std::string_view failure_prefix;  // for example "Prüfung fehlgeschlagen: "
  void (*run)(const CommandContext& context);
};

// Every command, the one run without a command name first.
std::span<const CacheCommand> cache_commands();

void run_init_command(const CommandContext& context);
void run_check_command(const CommandContext& context);
void run_export_command(const CommandContext& context);

}  // namespace stimmwaage::cache
