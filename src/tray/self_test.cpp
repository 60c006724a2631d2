#include "tray/self_test.hpp"

#include <filesystem>

#include "scrape/text_parsing.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"
#include "support/line_end.hpp"

namespace stimmwaage::tray {

namespace {

constexpr const char* SELF_TEST_FILE_NAME = "self_test.json";
// The member that says the scraper's patterns and tables were made ready in this process (its
// name is the one the report has always had, which readers of the report rely on).
constexpr const char* SCRAPER_READY_MEMBER = "scraper_import_ok";

support::Json self_test_report(const cache::RuntimePaths& paths) {
  support::Json report = support::Json::object();
  report["ok"] = true;
  report["app_dir"] = paths.root.string();
  report["data_dir"] = paths.data_dir.string();
  report["site_dir"] = paths.site_dir.string();
  report["manifest_exists"] = std::filesystem::exists(paths.manifest_path);
  report["database_exists"] = std::filesystem::exists(paths.database_path);
  report[SCRAPER_READY_MEMBER] = true;
  return report;
}

}  // namespace

std::string self_test_line(const cache::RuntimePaths& paths) { return self_test_report(paths).dump(-1, ' ', true); }

std::string self_test_failure_line(const std::string& error) {
  support::Json report = support::Json::object();
  report["ok"] = false;
  report["error"] = error;
  return report.dump(-1, ' ', true);
}

std::string self_test_text(const cache::RuntimePaths& paths) {
  const support::Json report = self_test_report(paths);
  // nlohmann's ASCII form escapes with lowercase hexadecimal digits and surrogate pairs.
  return support::with_platform_line_ends(report.dump(2, ' ', true));
}

void prepare_scraper() {
  using PatternSource = const support::Pattern& (*)();
  for (const PatternSource pattern :
       {&scrape::percent_pattern, &scrape::date_pattern, &scrape::year_pattern, &scrape::method_pattern, &scrape::sample_pattern}) {
    pattern();
  }
  scrape::normalize_party("CDU/CSU");
}

void write_self_test(const cache::RuntimePaths& paths) {
  support::write_file_atomically(paths.cache_dir / SELF_TEST_FILE_NAME, self_test_text(paths));
}

}  // namespace stimmwaage::tray
