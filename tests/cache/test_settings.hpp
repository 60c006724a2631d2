#pragma once

#include "cache/store/settings.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::testing {

// The settings of the test program's environment (no settings file), on the given polling site.
inline cache::Settings settings_for(const support::SiteAddress& site) {
  cache::Settings settings = cache::settings_from(cache::process_environment);
  settings.site = site;
  return settings;
}

}  // namespace stimmwaage::testing
