#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <QImage>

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
};

ShellServices default_shell_services();

}  // namespace stimmwaage::tray
