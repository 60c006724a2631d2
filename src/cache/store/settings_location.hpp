#pragma once

#include <filesystem>
#include <optional>

#include "cache/store/settings.hpp"

namespace stimmwaage::cache {

// Where the user's settings file lives: $XDG_CONFIG_HOME/StimmwaageMonitor/settings.json
// (~/.config when XDG_CONFIG_HOME is unset or relative), %APPDATA%\StimmwaageMonitor\settings.json
// on Windows. No value when the environment names no such folder.
std::optional<std::filesystem::path> default_settings_file(const EnvironmentLookup& environment);

// The user's configuration folder: $XDG_CONFIG_HOME or ~/.config (%APPDATA% on Windows).
std::optional<std::filesystem::path> user_config_folder(const EnvironmentLookup& environment);

}  // namespace stimmwaage::cache
