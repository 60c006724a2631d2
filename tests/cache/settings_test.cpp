#include "cache/store/settings.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace stimmwaage::cache {
namespace {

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
    const Settings s = settings_from(environment);
    EXPECT_EQ(s.PUBLIC_SITE_URL, "https://larmo-software.example/larmo-software/StimmwaageMonitor/");
#ifdef _WIN32
    EXPECT_EQ(s.PUBLISH_TARGET, std::filesystem::path(R"(N:\webpages\larmo-software\StimmwaageMonitor)"));
#else
    EXPECT_EQ(s.PUBLISH_TARGET, std::filesystem::path("/home/anna/StimmwaageMonitor/publish"));
#endif
  }
}

TEST(SettingsTest, EnvironmentReplacesTheDefaults) {
  const Settings s = settings_from(fake({{"STIMMWAAGE_PUBLIC_SITE_URL", "https://example.org/umfragen/"},
                                         {"STIMMWAAGE_PUBLISH_TARGET", "/mnt/web/monitor"}}));
  EXPECT_EQ(s.PUBLIC_SITE_URL, "https://example.org/umfragen/");
  EXPECT_EQ(s.PUBLISH_TARGET, std::filesystem::path("/mnt/web/monitor"));
}

TEST(SettingsTest, PollingSiteBaseEndsWithASlashAndFixedValuesHold) {
  const Settings s = settings_from(fake({}));
  ASSERT_FALSE(s.STIMMWAAGE_BASE.empty());
  EXPECT_EQ(s.STIMMWAAGE_BASE.back(), '/');
  EXPECT_EQ(APP_NAME, "StimmwaageMonitor");
  EXPECT_EQ(POLL_INTERVAL_SECONDS, 3 * 60 * 60);
  EXPECT_EQ(ARCHIVE_CUTOFF_DATE, "2021-08-01");
}

}  // namespace
}  // namespace stimmwaage::cache
