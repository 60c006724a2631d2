#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cache/store/settings.hpp"
#include "tray/autostart.hpp"

namespace stimmwaage::tray {

// The autostart entry of the freedesktop.org desktops: a desktop entry file in the user's
// autostart folder whose Exec line is the autostart command, written in the entry's own
// quoting.
class XdgAutostart : public Autostart {
 public:
  // No entry file means there is nowhere to write one (no HOME): off, and enabling fails.
  XdgAutostart(std::optional<std::filesystem::path> entry_file, std::filesystem::path executable);

  bool is_autostart_enabled() const override;
  void enable() override;
  void disable() override;

  const std::optional<std::filesystem::path>& entry_file() const { return entry_file_; }

 private:
  std::optional<std::filesystem::path> entry_file_;
  std::filesystem::path executable_;
};

// $XDG_CONFIG_HOME/autostart/StimmwaageMonitor.desktop, with ~/.config for an unset or
// relative XDG_CONFIG_HOME; no value without either.
std::optional<std::filesystem::path> xdg_autostart_entry_file(const cache::EnvironmentLookup& environment);

// The autostart command as an Exec value: the path quoted as desktop entries quote
// arguments (the same text as the command unless the path holds one of " ` $ \ %), before
// the escaping that every text value of the file gets.
std::string desktop_exec_command(const std::filesystem::path& executable);

// The icon theme name of the program's icon, the same for the launcher and the autostart entry.
inline constexpr std::string_view ICON_NAME = "stimmwaage-monitor";

// The whole desktop entry file for the executable.
std::string desktop_entry(const std::filesystem::path& executable);

}  // namespace stimmwaage::tray
