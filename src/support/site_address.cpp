#include "support/site_address.hpp"

#include <cstdlib>

#include "support/ascii_case.hpp"

namespace stimmwaage::support {
namespace {

std::string_view authority_of(std::string_view url) {
  if (const auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    url.remove_prefix(scheme_end + 3);
  } else if (url.starts_with("//")) {
    url.remove_prefix(2);
  }
  return url.substr(0, url.find_first_of("/?#"));
}

std::string_view host_of(std::string_view authority) {
  // The last "@" ends the user information, so an earlier one inside a password does no harm.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    // An IPv6 literal: the address between the brackets, as URL parsers report it.
    const auto close = authority.find(']');
    return authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

SiteAddress site_address_from(std::string_view url) {
  std::string_view base = url;
  while (base.ends_with('/')) base.remove_suffix(1);
  std::string domain = ascii_lower(host_of(authority_of(url)));
  if (domain.starts_with("www.")) domain.erase(0, 4);
  return SiteAddress{std::string(base), std::string(base) + "/", std::move(domain)};
}

SiteAddress chosen_site_address(const std::optional<std::string>& variable,
                                const std::optional<std::string>& settings_url) {
  // An empty variable counts as unset.
  if (variable && !variable->empty()) return site_address_from(*variable);
  return site_address_from(settings_url ? *settings_url : std::string(STIMMWAAGE_BASE_URL_DEFAULT));
}

SiteAddress environment_site_address() {
  const char* variable = std::getenv("STIMMWAAGE_BASE_URL");
  return chosen_site_address(variable ? std::optional<std::string>(variable) : std::nullopt, std::nullopt);
}

}  // namespace stimmwaage::support
