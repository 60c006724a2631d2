#pragma once

#include <string>
#include <vector>

namespace stimmwaage::tray {

// Each option counts when some argument equals it exactly; everything else is ignored.
struct CommandLine {
  bool self_test = false;  // "--self-test", before everything else
  bool hidden = false;     // "--hidden"
  bool show = false;       // "--show" cancels "--hidden"
  bool headless = false;   // "--headless": no tray and no windows, status lines on standard output

  bool start_hidden() const { return hidden && !show; }
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

}  // namespace stimmwaage::tray
