/*
 * Turns the counts of a check into one decision. The outcome is computed once and then drives both
 * the alert and the choice of entries.
 */
#include "cache/monitor/check_decision.hpp"

namespace stimmwaage::cache {

CheckDecision decide_check(const CheckResult& result) {
  CheckDecision decision;
  decision.counts = result.counts();
  decision.outcome = check_outcome(decision.counts);
  decision.status_text = status_line_text(decision.counts);
  decision.raise_alert = decision.outcome == CheckOutcome::data_changes;
  // Fetch errors and an unchanged result match neither line, so the optional stays empty.
  if (decision.outcome == CheckOutcome::data_changes) decision.entries_to_publish = result.changed;
  if (decision.outcome == CheckOutcome::page_changes) decision.entries_to_publish = result.page_changes;
  return decision;
}

}  // namespace stimmwaage::cache
