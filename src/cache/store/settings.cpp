/*
 * Builds the settings a program runs with from environment variables, the JSON settings file and
 * defaults, in that order of precedence. load_settings first has read_settings_file check the
 * file, then settings_from picks a source for each value. A member that fails its check stays
 * empty, so it counts as not given, and a German text about it is passed along in LoadedSettings.
 * The check interval and the mirror choice have no variable and come from the file or the default
 * alone.
 */
#include "cache/store/settings.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "cache/store/json_store.hpp"
#include "cache/store/settings_location.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

namespace {

namespace fs = std::filesystem;
using support::Json;

// HOME is asked of the given lookup, not of the process, so the default follows the caller's
// environment: HOME=/srv/x gives /srv/x/StimmwaageMonitor/publish.
fs::path default_publish_target(const EnvironmentLookup& environment) {
#ifdef _WIN32
  (void)environment;
  return fs::path(R"(N:\webpages\larmo-software\StimmwaageMonitor)");
#else
  const auto home = non_empty_variable(environment, "HOME");
  const fs::path base = home ? fs::path(*home) : fs::path();
  return base / std::string(APP_NAME) / "publish";
#endif
}

std::string member_problem(const fs::path& file, std::string_view member, std::string_view why) {
  return fmt::format("Einstellungsdatei {}: „{}“ {}; es gilt der Standardwert.", file.string(), member, why);
}

// A missing or null member is silently unset. A wrong type and a refused address both fall through
// to the same problem text; the exact reason from address_problem is not passed on.
std::optional<std::string> address_member(const Json& object, const char* name, const fs::path& file,
                                          std::vector<std::string>& problems) {
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (found->is_string()) {
    const std::string address = found->get<std::string>();
    if (const auto problem = address_problem(address); !problem) return address;
  }
  problems.push_back(member_problem(file, name, "muss eine http- oder https-Adresse sein"));
  return std::nullopt;
}

// Each member is judged by itself, so one bad entry costs only its own value and the rest of the
// file still counts.
SettingsFile settings_of(const Json& object, const fs::path& file, std::vector<std::string>& problems) {
  SettingsFile values;
  values.site_url = address_member(object, "site_url", file, problems);
  values.public_site_url = address_member(object, "public_site_url", file, problems);
  if (const auto target = object.find("publish_target"); target != object.end() && !target->is_null()) {
    if (target->is_string() && !target->get<std::string>().empty()) {
      values.publish_target = fs::path(target->get<std::string>());
    } else {
      problems.push_back(member_problem(file, "publish_target", "muss ein Ordnerpfad sein"));
    }
  }
  if (const auto minutes = object.find("check_interval_minutes"); minutes != object.end() && !minutes->is_null()) {
    // 7 * 24 * 60 is 10080, so 15 and 10080 pass while 14, 10081 and 60.0 (not an integer) are
    // refused. The range is tested on 64 bits before narrowing to int: 4294967356 would otherwise
    // shrink to 60 and pass. The message below spells out 10080, so a new limit must be entered
    // there as well.
    if (minutes->is_number_integer() && minutes->get<std::int64_t>() >= MINIMUM_CHECK_INTERVAL_MINUTES &&
        minutes->get<std::int64_t>() <= 7 * 24 * 60) {
      values.check_interval_minutes = minutes->get<int>();
    } else {
      problems.push_back(member_problem(
          file, "check_interval_minutes",
          fmt::format("muss eine ganze Zahl von {} bis 10080 (Minuten) sein", MINIMUM_CHECK_INTERVAL_MINUTES)));
    }
  }
  if (const auto mirror = object.find("mirror"); mirror != object.end() && !mirror->is_null()) {
    if (mirror->is_boolean()) {
      values.mirror = mirror->get<bool>();
    } else {
      problems.push_back(member_problem(file, "mirror", "muss true oder false sein"));
    }
  }
  return values;
}

}  // namespace

std::optional<std::string> address_problem(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return "keine Adresse mit http:// oder https://";
  std::string scheme(address.substr(0, scheme_end));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return "nur http- und https-Adressen sind möglich";
  const std::string_view rest = address.substr(scheme_end + 3);
  if (rest.empty() || rest.front() == '/' || rest.find_first_of(" \t\r\n") != std::string_view::npos) {
    return "die Adresse nennt keinen Rechner";
  }
  return std::nullopt;
}

SettingsFileRead read_settings_file(const fs::path& file) {
  SettingsFileRead read;
  std::error_code error;
  if (!fs::exists(file, error)) return read;
  Json object;
  try {
    // Parsed here rather than through read_json, which would answer broken text with its fallback;
    // the exception supplies the reason for the problem text. A failed read ends in the same
    // handler.
    object = Json::parse(support::read_file(file));
  } catch (const std::exception& failure) {
    read.problems.push_back(fmt::format("Einstellungsdatei {} ist fehlerhaft ({}); es gelten die Standardwerte.",
                                        file.string(), failure.what()));
    return read;
  }
  if (!object.is_object()) {
    read.problems.push_back(fmt::format(
        "Einstellungsdatei {} ist fehlerhaft (kein JSON-Objekt); es gelten die Standardwerte.", file.string()));
    return read;
  }
  read.values = settings_of(object, file, read.problems);
  return read;
}

void write_settings_file(const fs::path& file, const SettingsFile& values) {
  // Starts from an empty object, so members of the old file that SettingsFile does not know are
  // dropped. Unset values are left out rather than written as defaults, and so keep following the
  // default if it changes.
  Json object = Json::object();
  if (values.site_url) object["site_url"] = *values.site_url;
  if (values.publish_target) object["publish_target"] = values.publish_target->string();
  if (values.public_site_url) object["public_site_url"] = *values.public_site_url;
  if (values.check_interval_minutes) object["check_interval_minutes"] = *values.check_interval_minutes;
  if (values.mirror) object["mirror"] = *values.mirror;
  fs::create_directories(file.parent_path());
  write_json(file, object);
}

std::optional<std::string> process_environment(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise, hence the temporary
  // copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> non_empty_variable(const EnvironmentLookup& environment, std::string_view name) {
  auto value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

Settings settings_from(const EnvironmentLookup& environment, const SettingsFile& file) {
  Settings result;
  // An empty value counts as unset: an empty publish target would mean the working folder,
  // which a mirror publish would then clean out.
  result.public_site_url = non_empty_variable(environment, PUBLIC_SITE_URL_VARIABLE)
                               .value_or(file.public_site_url.value_or(std::string(DEFAULT_PUBLIC_SITE_URL)));
  if (const auto target = non_empty_variable(environment, PUBLISH_TARGET_VARIABLE)) {
    result.publish_target = fs::path(*target);
  } else {
    result.publish_target = file.publish_target.value_or(default_publish_target(environment));
  }
  result.site = support::chosen_site_address(non_empty_variable(environment, SITE_URL_VARIABLE), file.site_url);
  // Without a value in the file this is 10800 / 60 = 180 minutes.
  result.check_interval_minutes = file.check_interval_minutes.value_or(POLL_INTERVAL_SECONDS / 60);
  result.mirror = file.mirror;
  return result;
}

LoadedSettings load_settings(const std::optional<fs::path>& file, const EnvironmentLookup& environment) {
  LoadedSettings loaded;
  if (file) {
    loaded.file = *file;
    SettingsFileRead read = read_settings_file(*file);
    loaded.file_values = std::move(read.values);
    loaded.problems = std::move(read.problems);
  }
  // Uses the same non-empty test as settings_from, so a variable set to the empty text is not
  // listed as having won.
  for (const std::string_view variable : {SITE_URL_VARIABLE, PUBLIC_SITE_URL_VARIABLE, PUBLISH_TARGET_VARIABLE}) {
    if (non_empty_variable(environment, variable)) loaded.from_environment.emplace_back(variable);
  }
  loaded.values = settings_from(environment, loaded.file_values);
  return loaded;
}

LoadedSettings load_program_settings(const std::optional<fs::path>& file) {
  // The default place is looked up only when no file was given, and it may yield none; then the
  // settings rest on the environment and the defaults.
  return load_settings(file ? file : default_settings_file(process_environment), process_environment);
}

LoadedSettings reload_program_settings(const LoadedSettings& at_start) {
  // No file at the start: the environment named no place for one.
  const std::optional<fs::path> file = at_start.file.empty() ? std::nullopt : std::optional<fs::path>(at_start.file);
  LoadedSettings loaded = load_settings(file, process_environment);
  // Puts the starting address back over the newly chosen one, so a changed site_url waits for the
  // next start, while the other values take effect at once. file_values still shows what the file
  // now says.
  loaded.values.site = at_start.values.site;
  return loaded;
}

}  // namespace stimmwaage::cache
