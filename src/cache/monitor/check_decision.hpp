#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/monitor/check_result.hpp"

namespace stimmwaage::cache {

// Appended to the status line once a publication has run.
inline constexpr std::string_view PUBLISHED_SUFFIX = "; Webseite veröffentlicht";
inline constexpr std::string_view PUBLISH_FAILED_SUFFIX = "; Veröffentlichung fehlgeschlagen";

// What one check result means for the user: its outcome decides the alert, what is
// published and the status line. The tray program and `stimmwaage_cache run` both act on it.
struct CheckDecision {
  CheckCounts counts;
  CheckOutcome outcome = CheckOutcome::no_changes;
  bool raise_alert = false;  // data changes were found
  // The entries that the publish window shows; none when nothing is to be published.
  std::optional<ChangeEntries> entries_to_publish;
  std::string status_text;  // the status line before the publication's suffix
};

CheckDecision decide_check(const CheckResult& result);

}  // namespace stimmwaage::cache
