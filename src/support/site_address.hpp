#pragma once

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

// From STIMMWAAGE_BASE_URL when set, else the build setting; computed once per process.
const SiteAddress& site_address();

}  // namespace stimmwaage::support
