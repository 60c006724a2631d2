/*
 * Checks how the counts of data changes, changed pages and fetch errors turn into one outcome, two
 * German texts and a decision. The table test hands counts straight to the text functions; the
 * decision test sends lists of entries through decide_check and reads the alert flag, the entries
 * to publish and the status text. In both, data changes outrank page changes, and page changes
 * outrank errors.
 */
#include "cache/monitor/check_decision.hpp"

#include <gtest/gtest.h>

#include "cache/monitor/check_outcome.hpp"

namespace stimmwaage::cache {
namespace {

// The status file and the status line word the same outcome each in their own way; the
// outcome itself is decided once.
TEST(CheckOutcomeTest, TheFirstOfDataChangesChangedPagesAndErrorsDecidesBothTexts) {
  struct Case {
    CheckCounts counts;
    CheckOutcome outcome;
    std::string file_message;
    std::string line_text;
  };
  // The file text keeps one wording for every count, so a single change still reads "1 relevante
  // Datenänderungen", while the line text has a singular and groups thousands, 1200 becoming
  // 1.200. For {2, 3, 1} the pages and the error leave no trace in either text.
  const std::vector<Case> cases = {
      {{2, 3, 1}, CheckOutcome::data_changes, "2 relevante Datenänderungen gefunden", "2 relevante Datenänderungen gefunden"},
      {{1, 0, 0}, CheckOutcome::data_changes, "1 relevante Datenänderungen gefunden", "1 relevante Datenänderung gefunden"},
      {{0, 1, 2}, CheckOutcome::page_changes, "1 HTML-Änderungen ohne Daten-Diff", "1 geänderte Seite ohne Datenänderung"},
      {{0, 0, 3}, CheckOutcome::fetch_errors, "Prüfung abgeschlossen, 3 Fehler", "Prüfung fertig, 3 Fehler"},
      {{0, 0, 1200}, CheckOutcome::fetch_errors, "Prüfung abgeschlossen, 1200 Fehler", "Prüfung fertig, 1.200 Fehler"},
      {{0, 0, 0}, CheckOutcome::no_changes, "Keine Änderungen gefunden", "Keine Änderungen gefunden"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.file_message);
    EXPECT_EQ(check_outcome(example.counts), example.outcome);
    EXPECT_EQ(status_file_message(example.counts), example.file_message);
    EXPECT_EQ(status_line_text(example.counts), example.line_text);
  }
}

ChangeEntry entry_of_type(const std::string& type) {
  ChangeEntry entry;
  entry.type = type;
  return entry;
}

TEST(CheckDecisionTest, DataChangesAlertAndPublishTheirEntriesPageChangesPublishTheirsErrorsNothing) {
  const ChangeEntry data = entry_of_type("new_observation");
  const ChangeEntry page = entry_of_type("page_changed");
  const ChangeEntry error = entry_of_type("fetch_error");

  const CheckDecision with_data = decide_check({{data}, {page, page}, {error}, "T"});
  EXPECT_TRUE(with_data.raise_alert);
  EXPECT_EQ(with_data.entries_to_publish, ChangeEntries{data});
  // The counts cover all three lists, although only the data entry is published.
  EXPECT_EQ(with_data.counts, (CheckCounts{1, 2, 1}));

  const CheckDecision with_pages = decide_check({{}, {page, page}, {error}, "T"});
  EXPECT_FALSE(with_pages.raise_alert);
  EXPECT_EQ(with_pages.entries_to_publish, (ChangeEntries{page, page}));

  const CheckDecision with_errors = decide_check({{}, {}, {error}, "T"});
  // Errors alone leave the optional without a value, which is not the same as an empty list.
  EXPECT_FALSE(with_errors.entries_to_publish.has_value());
  EXPECT_EQ(with_errors.status_text, "Prüfung fertig, 1 Fehler");
}

}  // namespace
}  // namespace stimmwaage::cache
