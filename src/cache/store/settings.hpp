#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/site_address.hpp"

namespace stimmwaage::cache {

inline constexpr std::string_view APP_NAME = "StimmwaageMonitor";
// Time between two scheduled change checks by default; also written into the manifest and
// the status.
inline constexpr int POLL_INTERVAL_SECONDS = 10800;
// The shortest interval the settings file may ask for, to spare the polling site.
inline constexpr int MINIMUM_CHECK_INTERVAL_MINUTES = 15;
// From this date on the polling site's running coverage is dense; shown by the web site only.
inline constexpr std::string_view ARCHIVE_CUTOFF_DATE = "2021-08-01";

inline constexpr std::string_view DEFAULT_PUBLIC_SITE_URL =
    "https://larmo-software.example/larmo-software/StimmwaageMonitor/";

// The variables that win over the settings file.
inline constexpr std::string_view SITE_URL_VARIABLE = "STIMMWAAGE_BASE_URL";
inline constexpr std::string_view PUBLIC_SITE_URL_VARIABLE = "STIMMWAAGE_PUBLIC_SITE_URL";
inline constexpr std::string_view PUBLISH_TARGET_VARIABLE = "STIMMWAAGE_PUBLISH_TARGET";

// What the program runs with: the settings file's values, the environment's where it sets
// them, the defaults for the rest; plus the polling site's address. Each program reads them at
// its start and hands them to what needs them.
struct Settings {
  std::string public_site_url;
  std::filesystem::path publish_target;
  support::SiteAddress site;
  int check_interval_minutes = POLL_INTERVAL_SECONDS / 60;
  // Whether a publication makes the target an exact copy; none: exactly when a release
  // folder exists.
  std::optional<bool> mirror;

  // The time between two scheduled checks that the manifest, the status and the site report.
  int check_interval_seconds() const { return check_interval_minutes * 60; }
};

// The members of the settings file, each optional; a missing one means the default.
struct SettingsFile {
  std::optional<std::string> site_url;
  std::optional<std::filesystem::path> publish_target;
  std::optional<std::string> public_site_url;
  std::optional<int> check_interval_minutes;
  std::optional<bool> mirror;
};

// A settings file as read: the members that are usable and, in German, what was wrong with
// the others (each naming the file and saying that the default applies). A missing file is
// no problem; an unreadable or broken one gives one problem and no values.
struct SettingsFileRead {
  SettingsFile values;
  std::vector<std::string> problems;
};

SettingsFileRead read_settings_file(const std::filesystem::path& file);
// Replaces the file atomically with the given members (parent folders created).
void write_settings_file(const std::filesystem::path& file, const SettingsFile& values);

// Why the text is no usable web address (http or https with a host); no value when it is.
std::optional<std::string> address_problem(std::string_view address);

// Looks up one environment variable; no value when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

std::optional<std::string> process_environment(std::string_view name);

// The variable's value; no value when it is unset or set to the empty text.
std::optional<std::string> non_empty_variable(const EnvironmentLookup& environment, std::string_view name);

// The file's values with STIMMWAAGE_BASE_URL, STIMMWAAGE_PUBLIC_SITE_URL and
// STIMMWAAGE_PUBLISH_TARGET replacing them when set to a non-empty value.
Settings settings_from(const EnvironmentLookup& environment, const SettingsFile& file = {});

// The settings of a program and where they came from.
struct LoadedSettings {
  Settings values;
  std::filesystem::path file;             // the settings file read (it may not exist)
  SettingsFile file_values;               // what it held that was usable
  std::vector<std::string> problems;      // what was wrong with it
  std::vector<std::string> from_environment;  // the variables that won over it
};

LoadedSettings load_settings(const std::optional<std::filesystem::path>& file, const EnvironmentLookup& environment);

// The settings a program starts with: the given file (none: the one in the platform's default
// place) read with the process environment. The polling site's address is fixed from here on.
LoadedSettings load_program_settings(const std::optional<std::filesystem::path>& file);

// The program's settings file read again with the process environment; the polling site's
// address stays that of the start.
LoadedSettings reload_program_settings(const LoadedSettings& at_start);

}  // namespace stimmwaage::cache
