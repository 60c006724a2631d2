#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stimmwaage::support {

// The polling site's base address in the forms the program needs.
struct SiteAddress {
  std::string base;              // without a trailing slash: https://www.stimmwaage.example
  std::string base_with_slash;   // with one: https://www.stimmwaage.example/
  std::string domain;            // host without port and without a leading "www" label
};

SiteAddress site_address_from(std::string_view url);

// The address a program polls: the value of STIMMWAAGE_BASE_URL when that is set to a
// non-empty text, else the address the user's settings name, else the build setting.
SiteAddress chosen_site_address(const std::optional<std::string>& variable,
                                const std::optional<std::string>& settings_url);

// The same from the process environment, for a program that reads no settings. Each program
// asks once, at its start, and hands the address on.
SiteAddress environment_site_address();

}  // namespace stimmwaage::support
