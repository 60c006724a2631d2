#include "cache/monitor/check_decision.hpp"

namespace stimmwaage::cache {

CheckDecision decide_check(const CheckResult& result) {
  CheckDecision decision;
  decision.counts = result.counts();
  decision.outcome = check_outcome(decision.counts);
  decision.status_text = status_line_text(decision.counts);
  decision.raise_alert = decision.outcome == CheckOutcome::data_changes;
  if (decision.outcome == CheckOutcome::data_changes) decision.entries_to_publish = result.changed;
  if (decision.outcome == CheckOutcome::page_changes) decision.entries_to_publish = result.page_changes;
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
