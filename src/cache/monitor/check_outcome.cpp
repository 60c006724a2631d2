/*
 * Ranks the counts of a check into one outcome and words it twice, for the status file and for the
 * status line. Both texts go through the same ranking, so they cannot disagree about what kind of
 * result it was.
 */
#include "cache/monitor/check_outcome.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "cache/display/display_texts.hpp"

namespace stimmwaage::cache {

namespace {

std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
  return display::counted(static_cast<std::int64_t>(count), singular, plural);
}

}  // namespace

// The order of the tests is the ranking. With 0 data changes, 2 changed pages and 3 errors the
// outcome is page_changes, and neither text mentions the errors.
CheckOutcome check_outcome(const CheckCounts& counts) {
  if (counts.changed > 0) return CheckOutcome::data_changes;
  if (counts.page_changed > 0) return CheckOutcome::page_changes;
  if (counts.errors > 0) return CheckOutcome::fetch_errors;
  return CheckOutcome::no_changes;
}

std::string status_file_message(const CheckCounts& counts) {
  // There is no default label, so a compiler that checks enum switches can point out a newly added
  // outcome here.
  switch (check_outcome(counts)) {
    case CheckOutcome::data_changes:
      return fmt::format(fmt::runtime(STATUS_DATA_CHANGES), counts.changed);
    case CheckOutcome::page_changes:
      return fmt::format(fmt::runtime(STATUS_PAGE_CHANGES), counts.page_changed);
    case CheckOutcome::fetch_errors:
      return fmt::format(fmt::runtime(STATUS_ERRORS), counts.errors);
    case CheckOutcome::no_changes:
      break;
  }
  return std::string(STATUS_NO_CHANGES);
}

std::string data_changes_found_text(std::size_t count) { return counted(count, DATA_CHANGE_FOUND, DATA_CHANGES_FOUND); }

std::string status_line_text(const CheckCounts& counts) {
  switch (check_outcome(counts)) {
    case CheckOutcome::data_changes:
      return data_changes_found_text(counts.changed);
    case CheckOutcome::page_changes:
      return counted(counts.page_changed, PAGE_CHANGE_ONLY, PAGE_CHANGES_ONLY);
    case CheckOutcome::fetch_errors:
      // The count and its noun are joined first and then fill the placeholder: 3 errors give "3
      // Fehler", then "Prüfung fertig, 3 Fehler".
      return fmt::format(fmt::runtime(CHECK_DONE_WITH_ERRORS), counted(counts.errors, ERROR_WORD, ERROR_WORD));
    case CheckOutcome::no_changes:
      break;
  }
  return std::string(NO_CHANGES);
}

}  // namespace stimmwaage::cache
