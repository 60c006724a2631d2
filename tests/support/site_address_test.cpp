#include "support/site_address.hpp"

#include <cstdlib>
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

TEST(SiteAddress, ComesFromTheEnvironmentOrTheBuildSetting) {
  const char* configured = std::getenv("STIMMWAAGE_BASE_URL");
  const std::string expected_url = configured && *configured ? configured : STIMMWAAGE_BASE_URL_DEFAULT;
  const SiteAddress expected = site_address_from(expected_url);
  EXPECT_EQ(site_address().base, expected.base);
  EXPECT_EQ(site_address().domain, expected.domain);
  // Fixed for the life of the process.
  const std::optional<std::string> previous = configured ? std::optional<std::string>(configured) : std::nullopt;
  ::setenv("STIMMWAAGE_BASE_URL", "http://127.0.0.1:1/", 1);
  EXPECT_EQ(site_address().base, expected.base);
  if (previous) {
    ::setenv("STIMMWAAGE_BASE_URL", previous->c_str(), 1);
  } else {
    ::unsetenv("STIMMWAAGE_BASE_URL");
  }
  EXPECT_EQ(&site_address(), &site_address());
}

}  // namespace
}  // namespace stimmwaage::support
