#include "support/site_address.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

TEST(SiteAddressFrom, DerivesBaseFormsAndDomain) {
  const struct {
    const char* url;
    const char* base;
    const char* domain;
  } cases[] = {
      {"https://www.stimmwaage.example", "https://www.stimmwaage.example", "stimmwaage.example"},
      {"https://www.stimmwaage.example/", "https://www.stimmwaage.example", "stimmwaage.example"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", "127.0.0.1"},
      {"http://127.0.0.1:8080///", "http://127.0.0.1:8080", "127.0.0.1"},
      {"HTTPS://WWW.Stimmwaage.Example/umfragen/", "HTTPS://WWW.Stimmwaage.Example/umfragen", "stimmwaage.example"},
      {"https://user:secret@www.mirror.example:8443/x?y#z", "https://user:secret@www.mirror.example:8443/x?y#z",
       "mirror.example"},
      {"http://[::1]:9000/", "http://[::1]:9000", "::1"},
      {"https://wwwstimmen.example", "https://wwwstimmen.example", "wwwstimmen.example"},
      {"https://api.www.example", "https://api.www.example", "api.www.example"},
      {"localhost:8765", "localhost:8765", "localhost"},
  };
  for (const auto& c : cases) {
    const SiteAddress address = site_address_from(c.url);
    EXPECT_EQ(address.base, c.base) << c.url;
    EXPECT_EQ(address.base_with_slash, std::string(c.base) + "/") << c.url;
    EXPECT_EQ(address.domain, c.domain) << c.url;
  }
}

TEST(ChosenSiteAddress, TheVariableWinsOverTheSettingsWhichWinOverTheBuildSetting) {
  const struct {
    std::optional<std::string> variable;
    std::optional<std::string> settings_url;
    std::string base;
  } cases[] = {
      {"http://127.0.0.1:8080/", "https://settings.example", "http://127.0.0.1:8080"},
      {std::nullopt, "https://settings.example/", "https://settings.example"},
      {"", "https://settings.example", "https://settings.example"},  // an empty variable counts as unset
      {std::nullopt, std::nullopt, STIMMWAAGE_BASE_URL_DEFAULT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen_site_address(c.variable, c.settings_url).base, c.base) << c.variable.value_or("(unset)");
  }
}

}  // namespace
}  // namespace stimmwaage::support
