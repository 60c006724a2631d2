/*
 * Builds the check command's text from a result and a status without printing it, so other
 * commands can use the same report. Data changes are condensed to counts, while page changes and
 * errors get a line each.
 */
#include "cache/cli/check_report.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace stimmwaage::cache {

namespace {

using support::Json;

// A list searched from the front instead of a map, because a map would sort the types. Entries of
// types b, a, b give b: 2, then a: 1.
std::vector<std::pair<std::string, std::size_t>> counts_by_type(const ChangeEntries& changes) {
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const ChangeEntry& entry : changes) {
    const std::string& type = entry.type;
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& count) { return count.first == type; });
    if (found == counts.end()) {
      counts.emplace_back(type, 1);
    } else {
      ++found->second;
    }
  }
  return counts;
}

}  // namespace

std::string check_report(const CheckResult& result, const Json& status) {
  std::string text = fmt::format("checked_at={} changed={} page_changes={} errors={}\n", result.checked_at,
                                 result.changed.size(), result.page_changes.size(), result.errors.size());
  for (const auto& [type, count] : counts_by_type(result.changed)) text += fmt::format("  {}: {}\n", type, count);
  for (const ChangeEntry& entry : result.page_changes) text += fmt::format("  page_changed: {}\n", entry.url);
  for (const ChangeEntry& entry : result.errors) text += fmt::format("  fetch_error: {}: {}\n", entry.url, entry.details);
  text += fmt::format("status: {}\n", support::json_compact(status));
  return text;
}

}  // namespace stimmwaage::cache
