#pragma once

#include <string>

#include "cache/monitor/change_entry.hpp"
#include "cache/monitor/check_outcome.hpp"

namespace stimmwaage::cache {

// What one change check found, as the shell and the check command receive it.
struct CheckResult {
  ChangeEntries changed;       // the data-change entries
  ChangeEntries page_changes;  // "page_changed" entries
  ChangeEntries errors;        // "fetch_error" entries
  std::string checked_at;      // when the check began, UTC

  CheckCounts counts() const { return {changed.size(), page_changes.size(), errors.size()}; }
  CheckOutcome outcome() const { return check_outcome(counts()); }
};

}  // namespace stimmwaage::cache
