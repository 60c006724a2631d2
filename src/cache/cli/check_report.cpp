#include "cache/cli/check_report.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cache/store/json_members.hpp"

namespace stimmwaage::cache {

namespace {

using support::Json;

const Json& entries(const Json& result, const char* name) {
  static const Json none = Json::array();
  const auto found = result.find(name);
  return found == result.end() || !found->is_array() ? none : *found;
}

std::vector<std::pair<std::string, std::size_t>> counts_by_type(const Json& changes) {
  std::vector<std::pair<std::string, std::size_t>> counts;
  for (const Json& entry : changes) {
    const std::string type = text_member(entry, "type");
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

std::string check_report(const Json& result, const Json& status) {
  const Json& changed = entries(result, "changed");
  const Json& page_changes = entries(result, "page_changes");
  const Json& errors = entries(result, "errors");
  std::string text = fmt::format("checked_at={} changed={} page_changes={} errors={}\n",
                                 text_member(result, "checked_at"), changed.size(), page_changes.size(),
                                 errors.size());
  for (const auto& [type, count] : counts_by_type(changed)) text += fmt::format("  {}: {}\n", type, count);
  for (const Json& entry : page_changes) text += fmt::format("  page_changed: {}\n", text_member(entry, "url"));
  for (const Json& entry : errors) {
    text += fmt::format("  fetch_error: {}: {}\n", text_member(entry, "url"), text_member(entry, "details"));
  }
  text += fmt::format("status: {}\n", support::json_compact(status));
  return text;
}

}  // namespace stimmwaage::cache
