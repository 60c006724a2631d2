#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace stimmwaage::tray {

// Each option counts when some argument equals it exactly; "--config" takes the argument
// after it; everything else is ignored.
struct CommandLine {
  bool help = false;       // "--help" or "-h": the usage, before anything else
  bool version = false;    // "--version"
  bool self_test = false;  // "--self-test", before everything but the two above
  bool hidden = false;     // "--hidden"
  bool show = false;       // "--show" cancels "--hidden"
  bool headless = false;   // "--headless": no tray and no windows, status lines on standard output
  std::optional<std::filesystem::path> config;  // "--config FILE": another settings file

  bool start_hidden() const { return hidden && !show; }
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

// What --help prints.
std::string usage_text();

}  // namespace stimmwaage::tray
