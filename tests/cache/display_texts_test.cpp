// The German forms that windows, notifications, the status line and the feed show.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "cache/display/display_texts.hpp"

namespace stimmwaage::cache::display {
namespace {

using support::Json;

// Exact strings are compared with what the display helpers return, so rounding, digit grouping and
// word choice are all pinned. Most rules sit in tables whose loop streams the input into the
// failure message, which tells the failing row. The last test builds log entries as JSON, passes
// them through stored() and checks the title and the details separately. The time stamp test
// changes the time zone of the whole process and must put it back before it ends.
TEST(DisplayTextsTest, CountsTakeTheWordInTheRightNumberAndGroupTheirDigits) {
  struct Case {
    std::int64_t count;
    const char* text;
  };
  // Only exactly 1 takes the singular: 0 and -1 both read "Seiten". The rows 999 and 1000 sit on
  // either side of the first grouping dot.
  for (const Case& c : {Case{0, "0 Seiten"}, Case{1, "1 Seite"}, Case{2, "2 Seiten"}, Case{999, "999 Seiten"},
                        Case{1000, "1.000 Seiten"}, Case{9000, "9.000 Seiten"}, Case{1234567, "1.234.567 Seiten"},
                        Case{-1, "-1 Seiten"}}) {
    EXPECT_EQ(counted(c.count, "Seite", "Seiten"), c.text) << c.count;
  }
}

TEST(DisplayTextsTest, NumbersAndSharesAreWrittenTheGermanWay) {
  struct Case {
    double value;
    const char* decimal;
    const char* percent;
  };
  // The two forms round differently. With one decimal, 12.26 becomes "12,3" and -0.04 rounds to
  // zero, which must also lose its minus sign. The percent form keeps two decimals and drops
  // trailing zeros, so the same values give "12,26 %" and "-0,04 %", while 30.0 gives "30 %".
  for (const Case& c : {Case{30.0, "30,0", "30 %"}, Case{4.5, "4,5", "4,5 %"}, Case{12.26, "12,3", "12,26 %"},
                        Case{0.0, "0,0", "0 %"}, Case{-0.04, "0,0", "-0,04 %"}, Case{1234.5, "1.234,5", "1.234,5 %"},
                        Case{100.0, "100,0", "100 %"}}) {
    EXPECT_EQ(decimal_text(c.value, 1), c.decimal) << c.value;
    EXPECT_EQ(percent_text(c.value), c.percent) << c.value;
  }
  // The sign does not count as a digit when groups are formed.
  EXPECT_EQ(integer_text(-1234), "-1.234");
  EXPECT_EQ(integer_text(12), "12");
}

TEST(DisplayTextsTest, StoredStatusMessagesGetTheirCountInTheRightNumber) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  for (const Case& c : {
           // The stored text has the plural even for 1, so the number decides the wording: 121
           // ends in 1 but stays plural. The "HTML-Änderungen" rows swap the whole phrase, and
           // text without a leading number comes back unchanged.
           Case{"1 relevante Datenänderungen gefunden", "1 relevante Datenänderung gefunden"},
           Case{"121 relevante Datenänderungen gefunden", "121 relevante Datenänderungen gefunden"},
           Case{"1200 relevante Datenänderungen gefunden", "1.200 relevante Datenänderungen gefunden"},
           Case{"1 HTML-Änderungen ohne Daten-Diff", "1 geänderte Seite ohne Datenänderung"},
           Case{"3 HTML-Änderungen ohne Daten-Diff", "3 geänderte Seiten ohne Datenänderung"},
           Case{"Keine Änderungen gefunden", "Keine Änderungen gefunden"},
           Case{"x relevante Datenänderungen gefunden", "x relevante Datenänderungen gefunden"},
       }) {
    EXPECT_EQ(status_message(c.stored), c.shown) << c.stored;
  }
}

TEST(DisplayTextsTest, IdentifiersBecomeTheNamesPeopleRead) {
  EXPECT_EQ(party_name("GRUENE"), "Grüne");
  EXPECT_EQ(party_name("OEDP"), "ÖDP");
  EXPECT_EQ(party_name("SONSTIGE"), "Sonstige");
  EXPECT_EQ(party_name("AfD"), "AfD");
  // An unknown identifier passes through as it is.
  EXPECT_EQ(party_name("XYZ"), "XYZ");
  EXPECT_EQ(coalition_name("Union-Gruene"), "Union-Grüne");
  EXPECT_EQ(coalition_name("Rot-Gruen-Rot"), "Rot-Grün-Rot");
  EXPECT_EQ(coalition_name("Ampel"), "Ampel");
  // A plus list is split, each party gets its readable name, and the parts are joined with spaces.
  // The slash in "CDU/CSU" does not separate parties.
  EXPECT_EQ(coalition_name("CDU/CSU+AfD+SPD+GRUENE+BSW"), "CDU/CSU + AfD + SPD + Grüne + BSW");
  EXPECT_EQ(parliament_name("landtag", "Thueringen"), "Landtag Thüringen");
  // The Bundestag drops its jurisdiction, while a Landtag keeps it.
  EXPECT_EQ(parliament_name("bundestag", "Deutschland"), "Bundestag");
  EXPECT_EQ(parliament_name("landtag", "Hamburg"), "Bürgerschaft Hamburg");
  EXPECT_EQ(date_text("2025-11-07"), "07.11.2025");
  // Text that is not an ISO date is returned untouched.
  EXPECT_EQ(date_text("Nov. 2025"), "Nov. 2025");
}

TEST(DisplayTextsTest, TimeStampsAreShownInLocalTime) {
  const char* before = std::getenv("TZ");
  // The value is copied because a later setenv may invalidate the pointer from getenv.
  const std::string saved = before ? before : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  // Berlin is one hour ahead of UTC in winter and two in summer, so 22:30 on 1 July also moves to
  // the next day.
  EXPECT_EQ(local_time_text("2026-12-21T04:19:02Z"), "21.12.2026, 05:19 Uhr");
  EXPECT_EQ(local_time_text("2026-07-01T22:30:00Z"), "02.07.2026, 00:30 Uhr");
  EXPECT_EQ(local_time_text("gestern"), "gestern");
  // An unset TZ is not the same as an empty one, hence the two branches.
  if (before) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// An entry as the change log stores it.
ChangeEntry stored(const Json& entry) { return change_entry_from_json(entry); }

TEST(DisplayTextsTest, ChangeEntriesAreRetoldFromTheirMembers) {
  const Json changed = {{"type", "poll_value_changed"},
                        {"title", "Werte geändert: bundestag Deutschland 2024-03-12"},
                        {"election_type", "bundestag"},
                        {"jurisdiction", "Deutschland"},
                        {"publication_date", "2024-03-12"},
                        {"details", "GRUENE: 13.0 -> 14.5"},
                        {"old_values", {{"GRUENE", 13.0}, {"SPD", 16.0}, {"CDU/CSU", 30.0}}},
                        {"new_values", {{"GRUENE", 14.5}, {"SPD", 16.0}, {"BSW", 4.0}}}};
  EXPECT_EQ(change_title(stored(changed)), "Werte geändert: Bundestag, 12.03.2024");
  // The text comes from old_values and new_values, not from the stored details, which name only
  // GRUENE. SPD is left out because it stayed at 16, and a party missing on one side gets a dash
  // there.
  EXPECT_EQ(change_details(stored(changed)), "CDU/CSU 30 % → –; Grüne 13 % → 14,5 %; BSW – → 4 %");

  const Json added = {{"type", "new_observation"},        {"election_type", "landtag"},
                      {"jurisdiction", "Baden-Wuerttemberg"}, {"publication_date", "2025-03-01"},
                      {"new_values", {{"SONSTIGE", 6.0}, {"SPD", 16.0}, {"AfD", 20.0}, {"CDU", 30.0}}}};
  EXPECT_EQ(change_title(stored(added)), "Neue Beobachtung: Landtag Baden-Württemberg, 01.03.2025");
  // Parties follow a fixed order, not their values: SPD with 16 stands before AfD with 20.
  EXPECT_EQ(change_details(stored(added)), "CDU 30 %, SPD 16 %, AfD 20 %, Sonstige 6 %");

  const Json flip = {{"type", "coalition_majority_flip"}, {"title", "Mehrheit gekippt: Union-Gruene"},
                     {"election_type", "bundestag"},      {"jurisdiction", "Deutschland"},
                     {"details", "46.0%/349 Sitze -> 44.5%/312 Sitze"}};
  EXPECT_EQ(change_title(stored(flip)), "Mehrheit gekippt: Union-Grüne (Bundestag)");
  EXPECT_EQ(change_details(stored(flip)), "46 % / 349 Sitze → 44,5 % / 312 Sitze");

  const Json summary = {{"type", "data_change_summary"}, {"title", "Viele Datenveränderungen erkannt"},
                        {"details", "1300 einzelne Datenveränderungen; Anzeige wurde zusammengefasst."}};
  EXPECT_EQ(change_title(stored(summary)), "Viele Datenveränderungen erkannt");
  EXPECT_EQ(change_details(stored(summary)), "1.300 einzelne Datenänderungen; hier zusammengefasst.");

  const Json page = {{"type", "page_changed"}, {"title", "Umfragen Bayern"}, {"details", "HTML-Inhalt geändert"}};
  EXPECT_EQ(change_title(stored(page)), "Umfragen Bayern");
  // A page change has no election members, so its stored texts are shown as they are.
  EXPECT_EQ(change_details(stored(page)), "HTML-Inhalt geändert");
  EXPECT_EQ(change_details(stored(Json{{"type", "baseline"}, {"details", "1 Datenseiten im Manifest"}})), "1 Datenseite im Manifest");
}

}  // namespace
}  // namespace stimmwaage::cache::display
