#include "cache/monitor/check_decision.hpp"

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"

namespace stimmwaage::cache {

namespace {

// A member that is missing or not a list counts as an empty list.
support::Json list_member(const support::Json& record, const char* name) {
  if (!record.is_object()) return support::Json::array();
  const auto found = record.find(name);
  if (found == record.end() || !found->is_array()) return support::Json::array();
  return *found;
}

}  // namespace

std::string data_changes_found_text(std::size_t count) {
  return display::counted(static_cast<std::int64_t>(count), DATA_CHANGE_FOUND, DATA_CHANGES_FOUND);
}

CheckDecision decide_check(const support::Json& check_result) {
  auto changed = list_member(check_result, "changed");
  auto page_changes = list_member(check_result, "page_changes");
  const auto errors = list_member(check_result, "errors");

  CheckDecision decision;
  decision.changed_count = changed.size();
  decision.page_change_count = page_changes.size();
  decision.error_count = errors.size();
  if (decision.changed_count > 0) {
    decision.raise_alert = true;
    decision.status_text = data_changes_found_text(decision.changed_count);
    decision.entries_to_publish = std::move(changed);
  } else if (decision.page_change_count > 0) {
    decision.status_text = display::counted(static_cast<std::int64_t>(decision.page_change_count),
                                                   PAGE_CHANGE_ONLY, PAGE_CHANGES_ONLY);
    decision.entries_to_publish = std::move(page_changes);
  } else if (decision.error_count > 0) {
    decision.status_text = fmt::format(
        fmt::runtime(CHECK_DONE_WITH_ERRORS),
        display::counted(static_cast<std::int64_t>(decision.error_count), ERROR_WORD, ERROR_WORD));
  } else {
    decision.status_text = std::string(NO_CHANGES);
  }
  return decision;
}

std::string publish_done_text(const support::Json& publish_result) {
  const auto status = publish_result.find("status");
  if (status != publish_result.end() && *status == "ok") return std::string(PUBLISH_DONE_OK);
  const auto message = publish_result.find("message");
  if (message != publish_result.end() && message->is_string() && !message->get<std::string>().empty()) {
    return message->get<std::string>();
  }
  return std::string(PUBLISH_DONE_DEVIATIONS);
}

}  // namespace stimmwaage::cache
