#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace stimmwaage::tray {

// The name of the autostart entry: the Run key's value on Windows, the desktop entry's file
// name on Linux.
inline constexpr std::string_view APP_REG_NAME = "StimmwaageMonitor";
// Passed by the autostart entry so that the program starts with only its tray icon.
inline constexpr std::string_view AUTOSTART_OPTION = "--hidden";

// The executable's full path in double quotes, a blank and "--hidden" (UTF-8).
std::string autostart_command(const std::filesystem::path& executable);

// Whether stored entry data starts this program: once white space is stripped from both
// ends, it is the command exactly or the command without " --hidden" (the quoted path
// alone). Letter case counts.
bool names_autostart_command(std::string_view data, std::string_view command);

// The platform's entry that starts the program at log-on.
class Autostart {
 public:
  virtual ~Autostart() = default;

  // Never fails: a missing or unreadable entry, or one that names another program, is off.
  virtual bool is_autostart_enabled() const = 0;
  // Writes the entry with the autostart command, replacing what was there; throws on failure.
  virtual void enable() = 0;
  // Removes the entry; an entry that is not there is no failure. Throws on other failures.
  virtual void disable() = 0;

  void set_autostart(bool enabled) { enabled ? enable() : disable(); }
};

// The Windows Run key, or the XDG autostart entry elsewhere, for the running program (or
// the given executable).
std::unique_ptr<Autostart> platform_autostart();
std::unique_ptr<Autostart> platform_autostart(const std::filesystem::path& executable);

}  // namespace stimmwaage::tray
