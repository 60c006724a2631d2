/*
 * Checks the texts of the update prompt: the summary of a list of changes, the detail line of a
 * publication and the built-in test message. Stored JSON goes through change_entry_from_json
 * before it reaches format_update_summary, so these tests also depend on how entries are read from
 * the log. The expected strings are compared whole, which pins line breaks, German number and date
 * forms, and singular or plural.
 */
#include "tray/update_summary.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::tray {
namespace {

using support::Json;

// Entries as the change log stores them.
cache::ChangeEntries entries_from(const Json& stored) {
  cache::ChangeEntries entries;
  // Keeps the stored order, which matters because the summary retells the first entry and merely
  // counts the others.
  for (const Json& entry : stored) entries.push_back(cache::change_entry_from_json(entry));
  return entries;
}

// Has neither election_type nor new_values, so the summary has to use the details text as it
// stands; the first test adds both fields to get the other form.
Json observation_entry() {
  return Json{{"detected_at", "2025-03-01T10:00:00Z"},
              {"type", "new_observation"},
              {"title", "Neue Beobachtung: bundestag Deutschland 2025-03-01"},
              {"url", "https://www.stimmwaage.example/umfragen/forsa.htm"},
              {"jurisdiction", "Deutschland"},
              {"publication_date", "2025-03-01"},
              {"institute", "Forsa"},
              {"details", "CDU/CSU 30%, SPD 16%"}};
}

TEST(UpdateSummary, ShowsTheFirstEntrysTitlePlaceDetailsAndHowManyMoreFollow) {
  // Three entries make one that is retold and "2 weitere"; the first one is not counted again.
  const Json entries = Json::array({observation_entry(), observation_entry(), observation_entry()});
  EXPECT_EQ(format_update_summary(entries_from(entries)),
            "Neue Beobachtung: Deutschland, 01.03.2025\n"
            "Deutschland | 01.03.2025 | Forsa\n"
            "CDU/CSU 30%, SPD 16%\n"
            "und 2 weitere Änderungen");
  // With its values and parliament, an entry is retold in display names; one more is singular.
  Json entry = observation_entry();
  entry["election_type"] = "landtag";
  entry["jurisdiction"] = "Thueringen";
  // With values present, they replace the details line: GRUENE 13.0 becomes "Grüne 13 %" and LINKE
  // 12.5 becomes "Linke 12,5 %", with a decimal comma and no trailing zero.
  entry["new_values"] = {{"GRUENE", 13.0}, {"LINKE", 12.5}};
  EXPECT_EQ(format_update_summary(entries_from(Json::array({entry, observation_entry()}))),
            "Neue Beobachtung: Landtag Thüringen, 01.03.2025\n"
            "Thüringen | 01.03.2025 | Forsa\n"
            "Grüne 13 %, Linke 12,5 %\n"
            "und 1 weitere Änderung");
}

TEST(UpdateSummary, LeavesOutEmptyLinesAndFallsBackWhereTheEntryHasNothing) {
  struct Case {
    Json entries;
    std::string summary;
  };
  // No jurisdiction, date or institute, so the place line must vanish entirely instead of leaving
  // an empty line between title and details.
  const Json page_changed{{"detected_at", "x"}, {"type", "page_changed"}, {"title", "Forsa"}, {"url", "u"},
                          {"old_hash", "a"}, {"new_hash", "b"}, {"details", "HTML-Inhalt geändert"}};
  Json many = Json::array({Json{{"type", "data_change_summary"},
                                {"title", "Viele Datenveränderungen erkannt"},
                                {"details", "121 Änderungen, davon 120 einzeln"}}});
  // One summary entry plus 120 observations make 121 entries, so 120 remain after the first.
  for (int index = 0; index < 120; ++index) many.push_back(observation_entry());
  // An empty list gets a sentence of its own, while an entry without fields gets the fallback
  // title. An empty title and a null one fall back alike, details made only of spaces, a line
  // break and a no-break space count as empty, and a bare "2025" is shown unchanged because it is
  // no full date.
  const std::vector<Case> cases = {
      {Json::array({page_changed}), "Forsa\nHTML-Inhalt geändert"},
      {many, "Viele Datenveränderungen erkannt\n121 Änderungen, davon 120 einzeln\nund 120 weitere Änderungen"},
      {Json::array(), "Eine relevante Datenänderung wurde erkannt."},
      {Json::array({Json::object()}), "Relevante Datenänderung"},
      {Json::array({Json{{"title", ""}, {"institute", "INSA"}, {"details", " \n\u00a0 "}}}),
       "Relevante Datenänderung\nINSA"},
      {Json::array({Json{{"title", nullptr}, {"jurisdiction", "Bayern"}, {"publication_date", "2025"},
                         {"details", "  Wert geändert  "}}}),
       "Relevante Datenänderung\nBayern | 2025\nWert geändert"},
  };
  for (const auto& example : cases) EXPECT_EQ(format_update_summary(entries_from(example.entries)), example.summary);
}

cache::PublishRecord copied(std::int64_t files, std::int64_t removed) {
  cache::PublishRecord record;
  record.status = "ok";
  record.target = "/srv/www";
  record.files = files;
  record.removed = removed;
  return record;
}

TEST(PublishDetail, NamesTargetFilesAndRemovalsOrSaysMonitoringGoesOn) {
  struct Case {
    std::optional<cache::PublishRecord> record;
    std::string detail;
  };
  cache::PublishRecord failed;
  failed.status = "error";
  // Zero removals are left out, but zero files are still printed. From a thousand on the counts
  // get a dot, as in 1234 to "1.234". The failed record has an empty target, hence the two spaces
  // after "Ziel:"; no record at all gives the sentence about monitoring.
  const std::vector<Case> cases = {
      {copied(57, 3), "Ziel: /srv/www | Dateien: 57 | entfernt: 3"},
      {copied(57, 0), "Ziel: /srv/www | Dateien: 57"},
      {copied(1234, 1200), "Ziel: /srv/www | Dateien: 1.234 | entfernt: 1.200"},
      {failed, "Ziel:  | Dateien: 0"},
      {test_prompt_record("/srv/www"), "Ziel: /srv/www | Dateien: 0"},
      {std::nullopt, "Die Überwachung läuft im Hintergrund weiter."},
  };
  for (const auto& example : cases) EXPECT_EQ(format_publish_detail(example.record), example.detail);
}

TEST(UpdatePromptTest, TheTestEntryCarriesTheLocalTimeAsDayMonthYearHoursMinutes) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 2 means March. Day, hour and minute have
  // one digit each to show that the text pads them: "07.03.2025 09:05".
  local.tm_year = 2025 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 7;
  local.tm_hour = 9;
  local.tm_min = 5;
  // A negative value lets mktime work out whether summer time applies. As mktime reads the fields
  // as local time, the expected text is the same in whatever time zone the test runs.
  local.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
  const cache::ChangeEntries entries = test_prompt_entries(when);
  // Stops the test here if the list is empty, since the lines below index the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].title, "Testmeldung: Beispiel-Update");
  ASSERT_TRUE(entries[0].place.has_value());
  EXPECT_EQ(entries[0].place->jurisdiction, "Deutschland");
  EXPECT_EQ(entries[0].place->publication_date, "07.03.2025 09:05");
  EXPECT_EQ(entries[0].place->institute, "Testlauf");
  EXPECT_EQ(entries[0].details, "Diese Meldung testet nur die Infobox. Es wird nichts veröffentlicht.");
  const cache::PublishRecord record = test_prompt_record("/t");
  EXPECT_EQ(record.status, "test");
  EXPECT_EQ(record.target, "/t");
  EXPECT_EQ(record.files, 0);
  EXPECT_EQ(record.removed, 0);
}

}  // namespace
}  // namespace stimmwaage::tray
