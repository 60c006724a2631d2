#pragma once

#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cache/monitor/check_steps.hpp"
#include "cache/monitor/first_read.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "support/terminal_progress.hpp"

namespace stimmwaage::cache {

// What a command gets: the folders the options chose, the settings read at the start, where
// to print, the heavy steps, the command's own options (the words after its name, for a
// command that takes any), and the progress line when standard error is a terminal.
struct CommandContext {
  const RuntimePaths& paths;
  const Settings& settings;
  std::ostream& out;
  std::ostream& err;
  const CheckSteps& steps;
  std::span<const std::string> options = {};
  support::TerminalProgress* terminal = nullptr;
};

// The progress texts of a long step for the terminal's progress line; empty without one.
ProgressText terminal_progress_text(const CommandContext& context);
// Prepares the stores as the program's start does, with the first read's progress shown.
void initialize_with_progress(const CommandContext& context);

// One command of the program. A command that throws ends the program with exit code 1 and
// the error's text on standard error, behind the failure prefix when it has one.
struct CacheCommand {
  std::string_view name;
  std::string_view summary;         // one line for the usage text
  std::string_view failure_prefix;  // for example "Prüfung fehlgeschlagen: "
  void (*run)(const CommandContext& context);
  // For a command with options of its own: every word after its name is one of them, and
  // words it does not accept give the usage text before anything is touched.
  bool (*options_valid)(std::span<const std::string> options) = nullptr;
  // Writes into the root, so it waits for the one program that may do so at a time.
  bool needs_instance_lock = true;
};

// Thrown by a command that has already printed its outcome and only has to end the program
// with exit code 1, without a further message.
class ReportedCommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every command, the one run without a command name first.
std::span<const CacheCommand> cache_commands();

void run_init_command(const CommandContext& context);
void run_check_command(const CommandContext& context);
bool run_options_valid(std::span<const std::string> options);
void run_run_command(const CommandContext& context);
void run_export_command(const CommandContext& context);
bool publish_options_valid(std::span<const std::string> options);
void run_publish_command(const CommandContext& context);
void run_label_command(const CommandContext& context);

}  // namespace stimmwaage::cache
