// The diff of two snapshots and the value texts it shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache/monitor/dataset_diff.hpp"
#include "cache/monitor/dataset_snapshot.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* AT = "2025-03-01T10:00:00Z";

// The entries in the form the change log stores them.
Json stored_diff(const Json& old_snapshot, const Json& new_snapshot, std::string_view detected_at) {
  return to_json(diff_dataset_snapshots(old_snapshot, new_snapshot, detected_at));
}

// Only key, values, row and url vary, so a test decides exactly which part of a record differs
// between its two snapshots.
Json record(const std::string& key, const Json& values, int row_index = 0, const std::string& url = "u") {
  Json r = {{"url", url},          {"page_kind", "landtag"},  {"election_type", "landtag"},
            {"jurisdiction", "Bayern"}, {"section", nullptr},  {"row_kind", "poll"},
            {"institute", "GMS"},  {"client", nullptr},       {"publication_date", "2025-03-01"},
            {"table_index", 1},    {"row_index", row_index},  {"values", values}};
  // The signature is taken before the key is added, so the key and its count have no part in it.
  // The row index and the values are already in place here.
  r["signature"] = snapshot_record_signature(r);
  r["key"] = key;
  return r;
}

// Files each record under its key and lists the signatures in the order given. Records of one
// snapshot need different keys, since a second one would replace the first under records while
// both signatures stayed.
Json snapshot(const std::vector<Json>& records, const Json& coalitions = Json::object()) {
  Json s = Json::object();
  s["records"] = Json::object();
  s["signatures"] = Json::array();
  for (const Json& r : records) {
    s["records"][r["key"].get<std::string>()] = r;
    s["signatures"].push_back(r["signature"]);
  }
  s["latest_coalitions"] = coalitions;
  return s;
}

std::vector<std::string> types_of(const Json& entries) {
  std::vector<std::string> types;
  for (const Json& entry : entries) types.push_back(entry["type"]);
  return types;
}

const Json VALUES = {{"CSU", 40.0}, {"SPD", 8.0}};

TEST(DatasetDiffTest, UnchangedRecordsGiveNothingWhereverTheyAreFiled) {
  // The key's count moved from #2 to #1, the contents did not.
  const Json old_snapshot = snapshot({record("k#2", VALUES)});
  EXPECT_THAT(diff_dataset_snapshots(old_snapshot, snapshot({record("k#1", VALUES)}), AT), IsEmpty());
  // Records that disappeared give nothing either.
  EXPECT_THAT(diff_dataset_snapshots(old_snapshot, snapshot({}), AT), IsEmpty());
}

TEST(DatasetDiffTest, ANewRecordIsANewObservationWithItsValuesSummary) {
  // A null old snapshot counts as one without records, so the only record is new.
  const Json entries = stored_diff(Json(), snapshot({record("k#1", VALUES)}), AT);
  ASSERT_EQ(entries.size(), 1u);
  // The comparison uses the dumped text, so the order of the members is checked as well. The same
  // number appears as "40%" in details and as 40.0 in new_values.
  EXPECT_EQ(entries[0].dump(),
            R"({"detected_at":"2025-03-01T10:00:00Z","type":"new_observation","title":"Neue Beobachtung: landtag )"
            R"(Bayern 2025-03-01","url":"u","election_type":"landtag","jurisdiction":"Bayern",)"
            R"("publication_date":"2025-03-01","institute":"GMS","details":"CSU 40%, SPD 8%",)"
            R"("new_values":{"CSU":40.0,"SPD":8.0}})");
}

TEST(DatasetDiffTest, AChangedRecordUnderAKnownKeyListsItsDifferences) {
  const Json changed = {{"CSU", 39.5}, {"FW", 15.0}};
  const Json entries = stored_diff(snapshot({record("k#1", VALUES)}), snapshot({record("k#1", changed)}), AT);
  ASSERT_THAT(types_of(entries), ElementsAre("poll_value_changed"));
  EXPECT_EQ(entries[0]["title"], "Werte geändert: landtag Bayern 2025-03-01");
  // The parties of both sides are merged and sorted by name, and "-" stands for the side that
  // lacks the party: FW is only in the new values, SPD only in the old ones.
  EXPECT_EQ(entries[0]["details"], "CSU: 40.0 -> 39.5; FW: - -> 15.0; SPD: 8.0 -> -");
  EXPECT_EQ(entries[0]["old_values"], VALUES);
  EXPECT_EQ(entries[0]["new_values"], changed);
}

TEST(DatasetDiffTest, ARecordThatOnlyMovedWithinItsTableGivesNothing) {
  // A new poll at the top: the old row moves from 0 to 1 and the new one takes row 0.
  const Json older = {{"CSU", 41.0}, {"SPD", 9.0}};
  // The row index is part of the signature, so k#1 and old#1 both get new signatures by moving
  // down one row. They must still be matched by their remaining contents, or this one insertion
  // would report three entries instead of one.
  const Json entries = stored_diff(snapshot({record("k#1", VALUES, 0), record("old#1", older, 1)}),
                                              snapshot({record("new#1", {{"CSU", 38.0}}, 0), record("k#1", VALUES, 1),
                                                        record("old#1", older, 2)}),
                                              AT);
  ASSERT_THAT(types_of(entries), ElementsAre("new_observation"));
  EXPECT_EQ(entries[0]["details"], "CSU 38%");
  // Moved and filed under another count of its key: still the same record.
  EXPECT_THAT(diff_dataset_snapshots(snapshot({record("k#2", VALUES, 4)}), snapshot({record("k#1", VALUES, 3)}), AT),
              IsEmpty());
}

TEST(DatasetDiffTest, AMovedRecordWithChangedValuesIsAValueChange) {
  // Row and SPD share change together, so the contents no longer match and only the key k#1 ties
  // the two records. CSU stays at 40.0 and is left out of the details.
  const Json entries = stored_diff(snapshot({record("k#1", VALUES, 0)}),
                                              snapshot({record("k#1", {{"CSU", 40.0}, {"SPD", 9.0}}, 1)}), AT);
  ASSERT_THAT(types_of(entries), ElementsAre("poll_value_changed"));
  EXPECT_EQ(entries[0]["details"], "SPD: 8.0 -> 9.0");
}

TEST(DatasetDiffTest, ASecondCopyOfAnUnchangedRecordIsStillNew) {
  // One old record can account for one new record only.
  const Json entries = stored_diff(snapshot({record("k#1", VALUES, 0)}),
                                              snapshot({record("k#1", VALUES, 1), record("k#2", VALUES, 2)}), AT);
  // The old record is used up by one of the two copies, and the other is reported. The test does
  // not fix which of them that is.
  EXPECT_THAT(types_of(entries), ElementsAre("new_observation"));
}

TEST(DatasetDiffTest, ARecordWhoseAddressChangedIsNew) {
  // Values and row are equal; only the url, and the key with it, differs. The old record has
  // vanished, which gives no entry, so one new observation is all that remains.
  const Json entries = stored_diff(snapshot({record("k-old#1", VALUES, 0, "old")}),
                                              snapshot({record("k-new#1", VALUES, 0, "new")}), AT);
  EXPECT_THAT(types_of(entries), ElementsAre("new_observation"));
}

// The name is CSU-SPD in every row, whatever key a test files it under. Rows are paired between
// snapshots by that key.
Json coalition_row(int majority, double sum, int seats) {
  return {{"election_type", "landtag"}, {"jurisdiction", "Bayern"},   {"publication_date", "2025-03-01"},
          {"institute", "GMS"},         {"coalition_name", "CSU-SPD"}, {"coalition", "CSU+SPD"},
          {"percent_sum", sum},         {"seat_estimate", seats},      {"parliament_seats_model", 180},
          {"majority", majority}};
}

TEST(DatasetDiffTest, AFlippedMajorityIsReportedAfterTheRecordEntries) {
  const Json old_snapshot = snapshot({}, {{"landtag|Bayern|CSU-SPD", coalition_row(1, 46.0, 96)},
                                          {"landtag|Bayern|CSU-FDP", coalition_row(0, 40.0, 80)}});
  // Of the three coalitions only CSU-SPD goes from 1 to 0. CSU-FDP changes its sum and seats but
  // stays without a majority, and Neu has a majority but no old row to compare with, so neither is
  // reported.
  const Json new_snapshot = snapshot({record("k#1", VALUES)}, {{"landtag|Bayern|CSU-SPD", coalition_row(0, 44.5, 88)},
                                                              {"landtag|Bayern|CSU-FDP", coalition_row(0, 41.0, 82)},
                                                              {"landtag|Bayern|Neu", coalition_row(1, 60.0, 120)}});
  const Json entries = stored_diff(old_snapshot, new_snapshot, AT);
  ASSERT_THAT(types_of(entries), ElementsAre("new_observation", "coalition_majority_flip"));
  // A flip entry has an empty url and no value members; sums and seats of both sides stand only in
  // the details text.
  EXPECT_EQ(entries[1].dump(),
            R"({"detected_at":"2025-03-01T10:00:00Z","type":"coalition_majority_flip","title":"Mehrheit gekippt: )"
            R"(CSU-SPD","url":"","election_type":"landtag","jurisdiction":"Bayern","publication_date":"2025-03-01",)"
            R"("institute":"GMS","details":"46.0%/96 Sitze -> 44.5%/88 Sitze"})");
}

TEST(DatasetDiffTest, AMissingMajorityCountsAsNone) {
  Json old_row = coalition_row(0, 46.0, 96);
  // Null and 0 both mean no majority, so going from one to the other is not a flip.
  old_row["majority"] = nullptr;
  const Json entries = stored_diff(snapshot({}, {{"c", old_row}}),
                                              snapshot({}, {{"c", coalition_row(0, 46.0, 96)}}), AT);
  EXPECT_THAT(entries, IsEmpty());
}

TEST(DatasetDiffTest, MoreThan120EntriesArePutBehindASummary) {
  // The limit applies to the entries without the summary. 120 stay as they are; 121 and 125 both
  // give 121 entries, the summary and 120 single ones, while its text names the full count.
  for (const std::size_t count : {120u, 121u, 125u}) {
    std::vector<Json> records;
    // All records share the same values, so the key and the row index are what tell them apart.
    for (std::size_t i = 0; i < count; ++i) records.push_back(record("k" + std::to_string(i) + "#1", VALUES, int(i)));
    const Json entries = stored_diff(Json::object(), snapshot(records), AT);
    if (count <= 120) {
      EXPECT_EQ(entries.size(), count);
      EXPECT_EQ(entries[0]["type"], "new_observation");
      continue;
    }
    ASSERT_EQ(entries.size(), 121u) << count;
    EXPECT_EQ(entries[0].dump(),
              R"({"detected_at":"2025-03-01T10:00:00Z","type":"data_change_summary","title":"Viele )"
              R"(Datenveränderungen erkannt","url":"","details":")" +
                  std::to_string(count) + R"( einzelne Datenveränderungen; Anzeige wurde zusammengefasst."})");
    // The single entries follow directly after the summary, from index 1 to the last index, 120.
    EXPECT_EQ(entries[1]["url"], "u");
    EXPECT_EQ(entries[120]["new_values"], VALUES);
  }
}

TEST(DatasetDiffTest, ValueChangeDetailsStopAfterTwelveParties) {
  Json old_values = Json::object(), new_values = Json::object();
  // A to O are fifteen parties, all changed. The details end with L, the twelfth, and nothing in
  // the text marks that M, N and O are left out.
  for (char party = 'A'; party <= 'O'; ++party) {
    old_values[std::string(1, party)] = 1.0;
    new_values[std::string(1, party)] = 2.0;
  }
  const Json entries = stored_diff(snapshot({record("k#1", old_values)}),
                                              snapshot({record("k#1", new_values)}), AT);
  EXPECT_EQ(entries[0]["details"], "A: 1.0 -> 2.0; B: 1.0 -> 2.0; C: 1.0 -> 2.0; D: 1.0 -> 2.0; E: 1.0 -> 2.0; "
                                   "F: 1.0 -> 2.0; G: 1.0 -> 2.0; H: 1.0 -> 2.0; I: 1.0 -> 2.0; J: 1.0 -> 2.0; "
                                   "K: 1.0 -> 2.0; L: 1.0 -> 2.0");
}

// Capitals sort before small letters, so "B" comes before "a". Whole numbers lose their ".0",
// 12.25 keeps both decimals and 33.3333333 is shortened to 33.3333.
TEST(ValueTextsTest, SummaryOrdersPartiesByCharacterCode) {
  const struct {
    Json values;
    std::string summary;
  } cases[] = {
      {Json::object(), ""},
      {{{"SPD", 16.0}, {"CDU/CSU", 30.0}, {"AfD", 20.0}}, "AfD 20%, CDU/CSU 30%, SPD 16%"},
      {{{"FDP", 4.9}, {"BSW", 12.25}}, "BSW 12.25%, FDP 4.9%"},
      {{{"a", 1.0}, {"B", 2.0}}, "B 2%, a 1%"},
      {{{"X", 33.3333333}}, "X 33.3333%"},
  };
  for (const auto& c : cases) EXPECT_EQ(values_summary(c.values), c.summary) << c.values.dump();
}

TEST(ValueTextsTest, DifferencesNameTheChangedNewAndGoneParties) {
  // The result is sorted by party, not in input order, and the unchanged CDU is left out. Unlike
  // the summary, a difference writes whole numbers with a decimal, as in 16.0.
  EXPECT_THAT(diff_values({{"SPD", 16.0}, {"FDP", 4.5}, {"CDU", 30.0}}, {{"SPD", 17.0}, {"BSW", 4.0}, {"CDU", 30.0}}),
              ElementsAre("BSW: - -> 4.0", "FDP: 4.5 -> -", "SPD: 16.0 -> 17.0"));
  EXPECT_THAT(diff_values(VALUES, VALUES), IsEmpty());
}

}  // namespace
}  // namespace stimmwaage::cache
