/*
 * Compares source and target copies of a fixed list of files by SHA-256 and turns the results into
 * JSON. The checks go into the publish record, whose verdict rests on failed_check_count.
 */
#include "cache/publish/verification.hpp"

#include <optional>
#include <string>

#include "support/digest.hpp"

namespace stimmwaage::cache {

namespace fs = std::filesystem;

support::Json to_json(const FileCheck& check) {
  support::Json json = support::Json::object();
  json["file"] = check.file;
  json["ok"] = check.ok;
  json["source_sha256"] = check.source_sha256;
  json["target_sha256"] = check.target_sha256 ? support::Json(*check.target_sha256) : support::Json();
  json["target_exists"] = check.target_exists;
  return json;
}

support::Json to_json(const FileChecks& checks) {
  support::Json json = support::Json::array();
  for (const FileCheck& check : checks) json.push_back(to_json(check));
  return json;
}

FileChecks verify_publish_files(const fs::path& source, const fs::path& target) {
  FileChecks checks;
  for (const std::string_view file : VERIFIED_FILES) {
    const fs::path relative{std::string(file)};
    // A file the source lacks yields no check at all, so it cannot count as failed.
    if (!fs::exists(source / relative)) continue;
    const std::string source_digest = support::sha256_file(source / relative).value_or("");
    std::optional<std::string> target_digest = support::sha256_file(target / relative);
    // Without a source digest the check fails, even if the target has none either.
    const bool ok = !source_digest.empty() && target_digest == source_digest;
    // Must be read before the digest is moved into the check below.
    const bool exists = target_digest.has_value();
    checks.push_back(FileCheck{std::string(file), ok, source_digest, std::move(target_digest), exists});
  }
  return checks;
}

int failed_check_count(const FileChecks& checks) {
  int failed = 0;
  for (const FileCheck& check : checks) failed += check.ok ? 0 : 1;
  return failed;
}

}  // namespace stimmwaage::cache
