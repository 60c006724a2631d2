/*
 * Checks how the settings in force are put together from environment variables, a JSON settings
 * file and built-in defaults, in that order of precedence. A map stands in for the process
 * environment, and files are written to a temporary folder with the program's own writers before
 * being read back. Other tests cover reloading after a change, the problem lines reported for
 * faulty files, and the default place of the file.
 */
#include "cache/store/settings.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cache/store/settings_location.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::cache {
namespace {

// The map is moved into the returned function, so the lookup owns its variables. An unset name
// gives nullopt while a variable set to "" gives an empty string, a difference the defaults test
// relies on. std::less<> lets find take the string_view without building a string.
EnvironmentLookup fake(std::map<std::string, std::string, std::less<>> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(SettingsTest, DefaultsApplyWhenTheVariablesAreUnsetOrEmpty) {
  for (const auto& environment :
       {fake({{"HOME", "/home/anna"}}),
        fake({{"HOME", "/home/anna"}, {"STIMMWAAGE_PUBLIC_SITE_URL", ""}, {"STIMMWAAGE_PUBLISH_TARGET", ""}})}) {
    // Both environments must give the same result: an empty variable counts as unset. HOME is
    // supplied because the default publish target outside Windows lies below it.
    const Settings s = settings_from(environment);
    EXPECT_EQ(s.public_site_url, "https://larmo-software.example/larmo-software/StimmwaageMonitor/");
#ifdef _WIN32
    EXPECT_EQ(s.publish_target, std::filesystem::path(R"(N:\webpages\larmo-software\StimmwaageMonitor)"));
#else
    EXPECT_EQ(s.publish_target, std::filesystem::path("/home/anna/StimmwaageMonitor/publish"));
#endif
  }
}

TEST(SettingsTest, EnvironmentReplacesTheDefaults) {
  const Settings s = settings_from(fake({{"STIMMWAAGE_PUBLIC_SITE_URL", "https://example.org/umfragen/"},
                                         {"STIMMWAAGE_PUBLISH_TARGET", "/mnt/web/monitor"}}));
  EXPECT_EQ(s.public_site_url, "https://example.org/umfragen/");
  EXPECT_EQ(s.publish_target, std::filesystem::path("/mnt/web/monitor"));
}

TEST(SettingsTest, ThePollingSiteComesFromTheVariableElseTheFileElseTheBuildSetting) {
  SettingsFile file;
  file.site_url = "https://datei.example/";
  EXPECT_EQ(settings_from(fake({}), file).site.base_with_slash, "https://datei.example/");
  EXPECT_EQ(settings_from(fake({{"STIMMWAAGE_BASE_URL", "http://127.0.0.1:9"}}), file).site.base_with_slash,
            "http://127.0.0.1:9/");
  const Settings s = settings_from(fake({}));
  // The build setting is expected without a trailing slash, so one is appended for the comparison.
  EXPECT_EQ(s.site.base_with_slash, std::string(STIMMWAAGE_BASE_URL_DEFAULT) + "/");
  // The default interval is 3 * 60 * 60 = 10800 seconds, the 180 minutes expected for a missing
  // file further down.
  EXPECT_EQ(s.check_interval_seconds(), POLL_INTERVAL_SECONDS);
  EXPECT_EQ(APP_NAME, "StimmwaageMonitor");
  EXPECT_EQ(POLL_INTERVAL_SECONDS, 3 * 60 * 60);
  EXPECT_EQ(ARCHIVE_CUTOFF_DATE, "2021-08-01");
}

TEST(SettingsTest, TheFileSetsWhatTheEnvironmentLeavesAndTheEnvironmentWinsAndIsNamed) {
  testing::TempDir temp;
  const auto file = temp.path() / "StimmwaageMonitor" / "settings.json";
  SettingsFile values;
  values.publish_target = "/srv/www/stimmwaage";
  values.public_site_url = "https://example.org/stimmwaage/";
  values.check_interval_minutes = 60;
  values.mirror = true;
  // Writing with write_settings_file and loading again also shows that both agree on the member
  // names and the format.
  write_settings_file(file, values);

  const LoadedSettings from_file = load_settings(file, fake({{"HOME", "/home/anna"}}));
  EXPECT_TRUE(from_file.problems.empty());
  EXPECT_EQ(from_file.values.publish_target, std::filesystem::path("/srv/www/stimmwaage"));
  EXPECT_EQ(from_file.values.public_site_url, "https://example.org/stimmwaage/");
  EXPECT_EQ(from_file.values.check_interval_minutes, 60);
  EXPECT_EQ(from_file.values.mirror, true);
  // HOME was supplied but is not listed, since it replaces no value from the file.
  EXPECT_TRUE(from_file.from_environment.empty());

  const LoadedSettings overridden =
      load_settings(file, fake({{"HOME", "/home/anna"}, {"STIMMWAAGE_PUBLISH_TARGET", "/mnt/web"}}));
  EXPECT_EQ(overridden.values.publish_target, std::filesystem::path("/mnt/web"));
  EXPECT_EQ(overridden.values.public_site_url, "https://example.org/stimmwaage/");
  // Only the variable that won is named; the public address beside it still comes from the file.
  EXPECT_EQ(overridden.from_environment, std::vector<std::string>{"STIMMWAAGE_PUBLISH_TARGET"});

  // A file that does not exist is no problem to report, unlike one that exists and cannot be
  // parsed.
  const LoadedSettings missing = load_settings(temp.path() / "none.json", fake({{"HOME", "/home/anna"}}));
  EXPECT_TRUE(missing.problems.empty());
  EXPECT_EQ(missing.values.check_interval_minutes, 180);
  EXPECT_FALSE(missing.values.mirror);
}

// What the settings window saved is in force after a reload, except the polling site, which
// stays that of the start.
TEST(SettingsTest, ReadingAgainTakesTheFileAsItIsNowButKeepsThePollingSiteOfTheStart) {
  testing::TempDir temp;
  const auto file = temp.path() / "settings.json";
  SettingsFile values;
  values.site_url = "https://erste.example/";
  values.check_interval_minutes = 60;
  write_settings_file(file, values);
  const LoadedSettings at_start = load_settings(file, fake({}));
  // base has no trailing slash, in contrast to base_with_slash.
  ASSERT_EQ(at_start.values.site.base, "https://erste.example");

  values.site_url = "https://zweite.example/";
  values.check_interval_minutes = 30;
  write_settings_file(file, values);
  // The call gets nothing but the earlier result, which carries the path of the file to read
  // again.
  const LoadedSettings reloaded = reload_program_settings(at_start);
  EXPECT_EQ(reloaded.file, file);
  EXPECT_EQ(reloaded.values.check_interval_minutes, 30);
  // After a reload the two views differ on purpose: file_values shows the new address as saved,
  // values.site the one still in use.
  EXPECT_EQ(reloaded.file_values.site_url, "https://zweite.example/");
  EXPECT_EQ(reloaded.values.site.base, "https://erste.example");
  EXPECT_EQ(reloaded.values.site.domain, "erste.example");
}

TEST(SettingsTest, BrokenFilesAndOddMembersNameTheFileAndFallBackToTheDefaults) {
  testing::TempDir temp;
  const auto file = temp.path() / "settings.json";
  // The first two texts fail as a whole, the others through a single member with a wrong type or a
  // refused value. An interval of 14 is refused for its value, "60" for being a string.
  const struct {
    std::string text;
    std::string problem;  // the start of the one line expected
  } cases[] = {
      {"{ kein json", "Einstellungsdatei " + file.string() + " ist fehlerhaft ("},
      {"[1, 2]", "Einstellungsdatei " + file.string() + " ist fehlerhaft (kein JSON-Objekt)"},
      {R"({"site_url": "ftp://x.example/"})", "Einstellungsdatei " + file.string() + ": „site_url“"},
      {R"({"public_site_url": 7})", "Einstellungsdatei " + file.string() + ": „public_site_url“"},
      {R"({"check_interval_minutes": 14})", "Einstellungsdatei " + file.string() + ": „check_interval_minutes“"},
      {R"({"check_interval_minutes": "60"})", "Einstellungsdatei " + file.string() + ": „check_interval_minutes“"},
      {R"({"mirror": "ja"})", "Einstellungsdatei " + file.string() + ": „mirror“"},
      {R"({"publish_target": ""})", "Einstellungsdatei " + file.string() + ": „publish_target“"},
  };
  for (const auto& c : cases) {
    support::write_file_atomically(file, c.text);
    const SettingsFileRead read = read_settings_file(file);
    // Asserted, because the next check reads the first problem and needs one to be there.
    ASSERT_EQ(read.problems.size(), 1u) << c.text;
    // Only the beginning is compared, as the rest of the line may hold details such as the
    // parser's message.
    EXPECT_EQ(read.problems[0].rfind(c.problem, 0), 0u) << read.problems[0];
    // A refused member must stay unset instead of passing on a half-read value; the defaults can
    // then apply to it.
    EXPECT_FALSE(read.values.site_url || read.values.public_site_url || read.values.check_interval_minutes ||
                 read.values.mirror || read.values.publish_target)
        << c.text;
  }
  // The members that are fine still count beside one that is not.
  support::write_file_atomically(file, R"({"check_interval_minutes": 5, "mirror": false})");
  // The interval of 5 is refused with one problem, while mirror is still taken from the same text.
  const SettingsFileRead mixed = read_settings_file(file);
  EXPECT_EQ(mixed.problems.size(), 1u);
  EXPECT_EQ(mixed.values.mirror, false);
}

TEST(SettingsTest, TheFileLivesInTheUsersConfigurationFolder) {
#ifndef _WIN32
  EXPECT_EQ(default_settings_file(fake({{"HOME", "/home/anna"}})),
            std::filesystem::path("/home/anna/.config/StimmwaageMonitor/settings.json"));
  EXPECT_EQ(default_settings_file(fake({{"HOME", "/home/anna"}, {"XDG_CONFIG_HOME", "/etc/anna"}})),
            std::filesystem::path("/etc/anna/StimmwaageMonitor/settings.json"));
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules demand, and the folder below HOME is
  // used.
  EXPECT_EQ(default_settings_file(fake({{"HOME", "/home/anna"}, {"XDG_CONFIG_HOME", "relative"}})),
            std::filesystem::path("/home/anna/.config/StimmwaageMonitor/settings.json"));
  // With neither variable there is no folder to build on, so the caller gets no path and has to
  // cope with that.
  EXPECT_EQ(default_settings_file(fake({})), std::nullopt);
#endif
}

}  // namespace
}  // namespace stimmwaage::cache
