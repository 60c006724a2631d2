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

// From STIMMWAAGE_BASE_URL when set, else the address given to use_site_url, else the build
// setting; computed once per process, on first use.
const SiteAddress& site_address();

// The address that the user's settings name, for site_address; has no effect once that has
// been asked for.
void use_site_url(std::string url);

}  // namespace stimmwaage::support
