#pragma once

#include <string>

#include "cache/store/runtime_paths.hpp"

namespace stimmwaage::tray {

// The self-test's report: seven members, two spaces of indentation, every character outside
// ASCII as a lowercase "\u" escape (beyond U+FFFF as a surrogate pair), the platform's line
// ends and no line break at the end.
std::string self_test_text(const cache::RuntimePaths& paths);

// Replaces "self_test.json" in the cache folder with the report.
void write_self_test(const cache::RuntimePaths& paths);

}  // namespace stimmwaage::tray
