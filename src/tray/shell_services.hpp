#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

#include "cache/store/runtime_paths.hpp"
#include "tray/monitor_backend.hpp"
#include "tray/program_settings.hpp"

namespace stimmwaage::tray {

// Asks a running preview server to stop; returns once its serving loop has ended.
using ServerShutdown = std::function<void()>;

// The autostart entry of the user's session.
struct AutostartControl {
  std::function<bool()> is_enabled;
  // Writes or removes the entry; throws when that fails.
  std::function<void(bool enable)> set;
};

// What the tray program takes from the desktop and the operating system. The program uses
// the real ones; tests record what would have happened instead.
struct ShellServices {
  std::function<QImage(bool alert, int size)> make_icon;
  std::function<int()> find_port;
  std::function<ServerShutdown(const std::filesystem::path& site_dir, int port)> start_server;
  AutostartControl autostart;
  // Opens an address in the user's default browser.
  std::function<void(const std::string& address)> open_url;
  // Whether the desktop shows tray icons at all; without, the window is the program's face.
  std::function<bool()> tray_available;
  // Asks before the program ends for want of a tray; true to end it.
  std::function<bool(QWidget* parent)> confirm_exit;
  // The platform's autostart, as the tooltips name it.
  std::string autostart_place;
  // The settings file read again with the environment, and put in force for the program.
  std::function<ShellSettings()> reload_settings;
  // Replaces the settings file; throws when it cannot be written.
  std::function<void(const std::filesystem::path& file, const cache::SettingsFile& values)> save_settings;
  // Why the folder may not be a publish target; no value when it may.
  std::function<std::optional<std::string>(const std::filesystem::path& target)> publish_target_problem;
};

// The real services; a reload puts the settings read again in force in `settings`.
ShellServices default_shell_services(const cache::RuntimePaths& paths, ProgramSettings& settings);

}  // namespace stimmwaage::tray
