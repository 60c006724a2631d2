#include "cache/store/settings.hpp"

#include <cstdlib>

#include "support/site_address.hpp"

namespace stimmwaage::cache {

namespace {

std::filesystem::path default_publish_target(const EnvironmentLookup& environment) {
#ifdef _WIN32
  (void)environment;
  return std::filesystem::path(R"(N:\webpages\larmo-software\StimmwaageMonitor)");
#else
  const auto home = non_empty_variable(environment, "HOME");
  const std::filesystem::path base = home ? std::filesystem::path(*home) : std::filesystem::path();
  return base / std::string(APP_NAME) / "publish";
#endif
}

}  // namespace

std::optional<std::string> process_environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> non_empty_variable(const EnvironmentLookup& environment, std::string_view name) {
  auto value = environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

Settings settings_from(const EnvironmentLookup& environment) {
  Settings result;
  // An empty value counts as unset: an empty publish target would mean the working folder,
  // which a mirror publish would then clean out.
  result.PUBLIC_SITE_URL = non_empty_variable(environment, "STIMMWAAGE_PUBLIC_SITE_URL")
                               .value_or(std::string(DEFAULT_PUBLIC_SITE_URL));
  const auto target = non_empty_variable(environment, "STIMMWAAGE_PUBLISH_TARGET");
  result.PUBLISH_TARGET = target ? std::filesystem::path(*target) : default_publish_target(environment);
  result.STIMMWAAGE_BASE = support::site_address().base_with_slash;
  return result;
}

const Settings& settings() {
  static const Settings once = settings_from(process_environment);
  return once;
}

}  // namespace stimmwaage::cache
