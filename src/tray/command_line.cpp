/*
 * Reads the program's options by searching the whole argument list for each one, so order and
 * repetition do not matter, and supplies the usage text.
 */
#include "tray/command_line.hpp"

#include <algorithm>

namespace stimmwaage::tray {

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  const auto given = [&](const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  CommandLine options;
  options.help = given("--help") || given("-h");
  options.version = given("--version");
  options.self_test = given("--self-test");
  options.hidden = given("--hidden");
  options.show = given("--show");
  options.headless = given("--headless");
  // The first "--config" counts; as the last argument or before an empty one it sets nothing. Its
  // value is still searched for options: "--config --hidden" names a file "--hidden" and also sets
  // hidden.
  const auto config = std::find(arguments.begin(), arguments.end(), "--config");
  if (config != arguments.end() && std::next(config) != arguments.end() && !std::next(config)->empty()) {
    options.config = std::filesystem::path(*std::next(config));
  }
  return options;
}

// The text is not derived from the parser, so a new option needs its line added here too. The
// pieces join into one string, and each line brings its own line break.
std::string usage_text() {
  return "usage: stimmwaage_tray_app [--hidden] [--show] [--headless] [--self-test] [--config FILE]\n"
         "Stimmwaage Monitor: watches the polling site, keeps the local poll database, alerts from the\n"
         "tray icon and publishes the evaluation web site.\n"
         "  --hidden       start with only the tray icon (ignored when the desktop has no tray)\n"
         "  --show         cancels --hidden\n"
         "  --headless     no tray and no windows: status lines on standard output; SIGUSR1 checks\n"
         "                 now, SIGHUP reads the settings again, SIGINT or SIGTERM end it\n"
         "  --self-test    prepare the cache, write cache/self_test.json, print it as one line, end\n"
         "  --config FILE  the settings file (default: $XDG_CONFIG_HOME/StimmwaageMonitor/settings.json)\n"
         "  --help, --version\n";
}

}  // namespace stimmwaage::tray
