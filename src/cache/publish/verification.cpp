#include "cache/publish/verification.hpp"

#include <optional>
#include <string>

#include "support/digest.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

support::Json verify_publish_files(const fs::path& source, const fs::path& target) {
  support::Json checks = support::Json::array();
  for (const std::string_view file : VERIFIED_FILES) {
    const fs::path relative{std::string(file)};
    if (!fs::exists(source / relative)) continue;
    const std::string source_digest = support::sha256_file(source / relative).value_or("");
    const std::optional<std::string> target_digest = support::sha256_file(target / relative);
    support::Json check;
    check["file"] = std::string(file);
    check["ok"] = !source_digest.empty() && target_digest == source_digest;
    check["source_sha256"] = source_digest;
    check["target_sha256"] = target_digest ? support::Json(*target_digest) : support::Json();
    check["target_exists"] = target_digest.has_value();
    checks.push_back(std::move(check));
  }
  return checks;
}

int failed_check_count(const support::Json& checks) {
  int failed = 0;
  for (const support::Json& check : checks) {
    if (check.value("ok", false) != true) ++failed;
  }
  return failed;
}

}  // namespace stimmwaage::cache
