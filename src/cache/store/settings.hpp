#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::cache {

inline constexpr std::string_view APP_NAME = "StimmwaageMonitor";
// Time between two scheduled change checks; also written into the manifest and the status.
inline constexpr int POLL_INTERVAL_SECONDS = 10800;
// From this date on the polling site's running coverage is dense; shown by the web site only.
inline constexpr std::string_view ARCHIVE_CUTOFF_DATE = "2021-08-01";

inline constexpr std::string_view DEFAULT_PUBLIC_SITE_URL =
    "https://larmo-software.example/larmo-software/StimmwaageMonitor/";

// The settings that may come from the environment, plus the polling site's base address.
struct Settings {
  std::string PUBLIC_SITE_URL;
  std::filesystem::path PUBLISH_TARGET;
  std::string STIMMWAAGE_BASE;  // ends in "/"
};

// Looks up one environment variable; no value when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

std::optional<std::string> process_environment(std::string_view name);

// The variable's value; no value when it is unset or set to the empty text.
std::optional<std::string> non_empty_variable(const EnvironmentLookup& environment, std::string_view name);

// STIMMWAAGE_PUBLIC_SITE_URL and STIMMWAAGE_PUBLISH_TARGET replace the defaults when set to
// a non-empty value.
Settings settings_from(const EnvironmentLookup& environment);

// Read from the process environment once, on first use; later changes have no effect.
const Settings& settings();

}  // namespace stimmwaage::cache
