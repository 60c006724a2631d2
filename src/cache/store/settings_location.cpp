/*
 * Builds paths from the given environment alone; whether the folder or file exists is not checked
 * here.
 */
#include "cache/store/settings_location.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

std::optional<fs::path> user_config_folder(const EnvironmentLookup& environment) {
#ifdef _WIN32
  if (const auto appdata = non_empty_variable(environment, "APPDATA")) return fs::path(*appdata);
  return std::nullopt;
#else
  // Only an absolute XDG_CONFIG_HOME counts, as the XDG rules say.
  if (const auto config = non_empty_variable(environment, "XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config);
  }
  if (const auto home = non_empty_variable(environment, "HOME")) return fs::path(*home) / ".config";
  return std::nullopt;
#endif
}

std::optional<fs::path> default_settings_file(const EnvironmentLookup& environment) {
  const auto folder = user_config_folder(environment);
  if (!folder) return std::nullopt;
  // A missing folder was passed on as no value above. With HOME=/home/u and XDG_CONFIG_HOME unset
  // this gives /home/u/.config/StimmwaageMonitor/settings.json.
  return *folder / std::string(APP_NAME) / "settings.json";
}

}  // namespace stimmwaage::cache
