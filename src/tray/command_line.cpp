#include "tray/command_line.hpp"

#include <algorithm>

namespace stimmwaage::tray {

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  const auto given = [&](const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  CommandLine options;
  options.self_test = given("--self-test");
  options.hidden = given("--hidden");
  options.show = given("--show");
  options.headless = given("--headless");
  return options;
}

}  // namespace stimmwaage::tray
