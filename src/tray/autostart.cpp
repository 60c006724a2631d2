/*
 * Builds the command line that starts the program automatically and recognises it again in stored
 * data.
 */
#include "tray/autostart.hpp"

#include "cache/store/runtime_paths.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::tray {

std::string autostart_command(const std::filesystem::path& executable) {
  const std::u8string path = executable.u8string();
  // The quotes keep a path with spaces together as one argument.
  return "\"" + std::string(path.begin(), path.end()) + "\" " + std::string(AUTOSTART_OPTION);
}

bool names_autostart_command(std::string_view data, std::string_view command) {
  data = support::trim_unicode_space(data);
  const std::string option = " " + std::string(AUTOSTART_OPTION);
  if (data == command) return true;
  // Also accepts the command without its option; ends_with comes first so the subtraction cannot
  // wrap.
  return command.ends_with(option) && data == command.substr(0, command.size() - option.size());
}

std::unique_ptr<Autostart> platform_autostart() { return platform_autostart(cache::executable_path()); }

}  // namespace stimmwaage::tray
