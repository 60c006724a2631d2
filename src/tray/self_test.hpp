#pragma once

#include <string>

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::tray {

// The self-test's report: seven members, two spaces of indentation, every character outside
// ASCII as a lowercase "\u" escape (beyond U+FFFF as a surrogate pair), the platform's line
// ends and no line break at the end.
std::string self_test_text(const cache::RuntimePaths& paths);

// Makes the scrape run ready without running it: compiles its patterns and reads a party
// name, so that a scraper that cannot start fails the self-test.
void prepare_scraper();

// Replaces "self_test.json" in the cache folder with the report.
void write_self_test(const cache::RuntimePaths& paths);

// The report as one compact JSON line, for standard output.
std::string self_test_line(const cache::RuntimePaths& paths);
// The line that a failed self-test prints instead: "ok" false and the error's text.
std::string self_test_failure_line(const std::string& error);

}  // namespace stimmwaage::tray
