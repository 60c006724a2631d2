#include "tray/self_test.hpp"

#include <filesystem>

#include "scrape/text_parsing.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"
#include "support/line_end.hpp"

namespace stimmwaage::tray {

namespace {

constexpr const char* SELF_TEST_FILE_NAME = "self_test.json";

// The ASCII form has no raw line breaks inside values, so every '\n' ends a line.
std::string with_platform_line_ends(const std::string& text) {
  if (support::LINE_END == "\n") return text;
  std::string converted;
  for (const char c : text) {
    if (c == '\n') {
      converted += support::LINE_END;
    } else {
      converted += c;
    }
  }
  return converted;
}

}  // namespace

namespace {

support::Json self_test_report(const cache::RuntimePaths& paths) {
  support::Json report = support::Json::object();
  report["ok"] = true;
  report["app_dir"] = paths.ROOT.string();
  report["data_dir"] = paths.DATA_DIR.string();
  report["site_dir"] = paths.SITE_DIR.string();
  report["manifest_exists"] = std::filesystem::exists(paths.MANIFEST_PATH);
  report["database_exists"] = std::filesystem::exists(paths.DB_PATH);
  report["scraper_import_ok"] = true;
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
  return with_platform_line_ends(report.dump(2, ' ', true));
}

void prepare_scraper() {
  using PatternSource = const support::Pattern& (*)();
  for (const PatternSource pattern :
       {&scrape::PERCENT_RE, &scrape::DATE_RE, &scrape::YEAR_RE, &scrape::METHOD_RE, &scrape::SAMPLE_RE}) {
    pattern();
  }
  scrape::normalize_party("CDU/CSU");
}

void write_self_test(const cache::RuntimePaths& paths) {
  support::write_file_atomically(paths.CACHE_DIR / SELF_TEST_FILE_NAME, self_test_text(paths));
}

}  // namespace stimmwaage::tray
