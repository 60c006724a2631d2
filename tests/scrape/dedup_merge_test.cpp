/*
 * Checks how observations read from poll pages are freed of duplicates and then joined with those
 * of an earlier SQLite database. Small builders make observations and party values, which are
 * linked only by observation id, so a test has to build both lists with matching ids. The
 * deduplication and key tests work purely in memory. The merge tests first write an old database
 * into a temporary folder, then merge current records with it and look at ids, values and archive
 * metadata. The last two tests also check that reading the old file leaves no SQLite side files,
 * even when the merge throws.
 */
#include "scrape/dedup_merge.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "common/temp_dir.hpp"
#include "scrape/poll_database.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::scrape {
namespace {

using stimmwaage::testing::TempDir;
using ::testing::ElementsAre;

// Two calls that differ only in the id agree in page, date, institute, client and row kind, so a
// test can change one argument and see its effect alone. The metadata text stays the same whatever
// date is passed.
Observation poll(std::int64_t id, std::string url = "https://www.stimmwaage.example/umfragen/forsa.htm",
                 std::optional<std::string> date = "2025-01-10", std::optional<std::string> client = "RTL") {
  Observation o;
  o.observation_id = id;
  o.page_id = 1;
  o.table_index = 0;
  // The row follows the id, so observations meant to be equal still stand in different rows. The
  // tests that drop such a pair thereby show that the row takes no part in the comparison.
  o.row_index = id;
  o.url = std::move(url);
  o.page_kind = PageKind::bundestag_institute;
  o.election_type = "bundestag";
  o.jurisdiction = "Deutschland";
  o.section = "Forsa";
  o.row_kind = RowKind::poll;
  o.institute = "Forsa";
  o.client = std::move(client);
  o.publication_date = std::move(date);
  o.raw_meta_json = R"({"Datum": "10.01.2025"})";
  return o;
}

// The raw text is what fmt prints for the number, so 15.0 becomes "15", the text that the merge
// test later reads back from the database. The parties keep the order given.
std::vector<PartyValue> values_for(std::int64_t id, std::vector<std::pair<std::string, double>> parties) {
  std::vector<PartyValue> values;
  for (auto& [party, percent] : parties) {
    values.push_back({id, party, percent, fmt::format("{}", percent)});
  }
  return values;
}

// Observations and values travel as two flat lists, so the values of several observations are
// strung together here in the order of the arguments.
std::vector<PartyValue> joined(std::initializer_list<std::vector<PartyValue>> parts) {
  std::vector<PartyValue> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The order is kept, so a comparison with ElementsAre checks which observations are left and also
// how they are arranged.
std::vector<std::int64_t> ids_of(const std::vector<Observation>& observations) {
  std::vector<std::int64_t> ids;
  for (const Observation& o : observations) ids.push_back(o.observation_id);
  return ids;
}

// Gives one id per value, not per observation: an observation with two parties shows up twice in
// the result.
std::vector<std::int64_t> value_ids_of(const std::vector<PartyValue>& values) {
  std::vector<std::int64_t> ids;
  for (const PartyValue& v : values) ids.push_back(v.observation_id);
  return ids;
}

// The domain of the site the merging run read.
constexpr std::string_view DOMAIN = "umfragen.example";

// The text contains the domain handed to the merge as its last argument. It is compared as part of
// the whole metadata string, so a change of wording in the merge has to be repeated here.
std::string archive_reason() {
  return "Datensatz war in einem frueheren lokalen Lauf vorhanden und wurde beim aktuellen " + std::string(DOMAIN) +
         "-Abruf nicht erneut gefunden.";
}

// --- deduplication ---------------------------------------------------------------------------

TEST(Deduplicate, KeepsTheFirstOfEqualObservationsOnOnePageOnly) {
  const std::vector<Observation> observations = {
      poll(1), poll(2), poll(3, "https://www.stimmwaage.example/umfragen/other.htm"), poll(4)};
  const auto values = joined({values_for(1, {{"SPD", 16}, {"CDU/CSU", 30}}),
                              values_for(2, {{"CDU/CSU", 30}, {"SPD", 16}}),
                              values_for(3, {{"SPD", 16}, {"CDU/CSU", 30}}),
                              values_for(4, {{"SPD", 17}, {"CDU/CSU", 30}})});
  const ObservationSet kept = deduplicate_observations(observations, values);
  // Observation 2 only lists the same values in another order; 3 stands on another page.
  EXPECT_THAT(ids_of(kept.observations), ElementsAre(1, 3, 4));
  // The values of observation 2 have to go with it. The three left have two parties each, which
  // makes six entries.
  EXPECT_THAT(value_ids_of(kept.values), ElementsAre(1, 1, 3, 3, 4, 4));
}

// Each case sets a second observation beside poll(1) with SPD at 30.0 and states whether the
// second is dropped as a duplicate.
TEST(Deduplicate, WhatCountsAsTheSameObservation) {
  struct Case {
    std::string name;
    // Needs the id 2, because the loop attaches second_values to that id.
    Observation second;
    std::vector<std::pair<std::string, double>> second_values;
    bool dropped;
  };
  Observation other_institute = poll(2);
  other_institute.institute = "INSA";
  Observation other_kind = poll(2);
  other_kind.row_kind = RowKind::election_result;
  // poll(0).url only repeats the default address so that the later arguments can be given. The
  // client does not count here, while percentages are compared at four decimal places: 30.00004
  // becomes 30.0000 and is equal, 30.0001 stays different.
  const std::vector<Case> cases = {
      {"client differs", poll(2, poll(0).url, "2025-01-10", "Bild"), {{"SPD", 30.0}}, true},
      {"client missing", poll(2, poll(0).url, "2025-01-10", std::nullopt), {{"SPD", 30.0}}, true},
      {"value differs below four places", poll(2), {{"SPD", 30.00004}}, true},
      {"value differs at four places", poll(2), {{"SPD", 30.0001}}, false},
      {"date differs", poll(2, poll(0).url, "2025-01-11"), {{"SPD", 30.0}}, false},
      {"date missing", poll(2, poll(0).url, std::nullopt), {{"SPD", 30.0}}, false},
      {"institute differs", other_institute, {{"SPD", 30.0}}, false},
      {"row kind differs", other_kind, {{"SPD", 30.0}}, false},
      {"party added", poll(2), {{"SPD", 30.0}, {"FDP", 5.0}}, false},
  };
  for (const Case& c : cases) {
    const auto kept = deduplicate_observations(
        {poll(1), c.second}, joined({values_for(1, {{"SPD", 30.0}}), values_for(2, c.second_values)}));
    EXPECT_EQ(kept.observations.size(), c.dropped ? 1u : 2u) << c.name;
  }
  // Two observations without a date are equal in that respect.
  const auto undated = deduplicate_observations(
      {poll(1, poll(0).url, std::nullopt), poll(2, poll(0).url, std::nullopt)},
      joined({values_for(1, {{"SPD", 30.0}}), values_for(2, {{"SPD", 30.0}})}));
  EXPECT_THAT(ids_of(undated.observations), ElementsAre(1));
}

// The parties are passed with SPD first and come out sorted by name. Rounding to four places turns
// 16.00004 into 16.0.
TEST(ObservationKeys, SignatureHoldsClientAndRoundedSortedValues) {
  const auto signature =
      observation_signature(poll(1), values_for(1, {{"SPD", 16.00004}, {"CDU/CSU", 30.12345}}));
  EXPECT_EQ(signature.identity.client, "RTL");
  EXPECT_EQ(signature.values,
            (ValueSignature{{"CDU/CSU", 30.1234}, {"SPD", 16.0}}));  // 30.12345 is stored below the half
  // The client is part of the identity, although deduplication above drops a second observation
  // that differs in nothing else.
  EXPECT_NE(observation_identity(poll(1)), observation_identity(poll(1, poll(0).url, "2025-01-10", "Bild")));
  EXPECT_EQ(observation_identity(poll(1, poll(0).url, "2025-01-10", std::nullopt)).client, "");
  // A missing date is not the same as an empty one.
  EXPECT_NE(observation_identity(poll(1, poll(0).url, std::nullopt)),
            observation_identity(poll(1, poll(0).url, "")));
}

// --- merge with the previous database --------------------------------------------------------

class MergePrevious : public ::testing::Test {
 protected:
  // Has to run before the merge that is to read the file. Calling it again on the same path
  // replaces the earlier content, which the metadata test relies on when it writes one database
  // per case and expects a single observation each time.
  void write_previous(const std::vector<Observation>& observations, const std::vector<PartyValue>& values) {
    write_sqlite({}, {}, observations, values, {}, database_);
  }
  // Must stay declared before database_, since members are initialised in order of declaration and
  // the path is built from this folder.
  TempDir folder_;
  std::filesystem::path database_ = folder_ / "stimmwaage.sqlite";
};

// write_previous is not called, so there is no file at the path. That counts as a normal first run
// and not as an error.
TEST_F(MergePrevious, WithoutAPreviousFileReturnsTheInputs) {
  const auto values = values_for(1, {{"SPD", 16}});
  const ObservationSet merged = merge_previous_database({poll(1)}, values, database_, DOMAIN);
  EXPECT_THAT(ids_of(merged.observations), ElementsAre(1));
  EXPECT_THAT(value_ids_of(merged.values), ElementsAre(1));
}

// Old observation 1 was found again as current 7 and is not carried over. Of the old 2, 3 and 4,
// the second repeats the first and is dropped, so two are added to the two current ones.
TEST_F(MergePrevious, CarriesOverOnlyObservationsNotFoundAgain) {
  Observation found_again = poll(1);  // same identity as current 7, other values
  Observation gone = poll(2, poll(0).url, "2024-12-01");
  gone.page_id = 4;
  // The umlauts, the order of the members and the number kept as a string should all come through
  // the merge unchanged, as the comparison of the full text further down shows.
  gone.raw_meta_json = R"({"Größe": "1.002", "Datum": "01.12.2024"})";
  Observation gone_twice = gone;  // same signature as gone
  gone_twice.observation_id = 3;
  Observation gone_other_values = gone;  // same identity as gone, other values
  gone_other_values.observation_id = 4;
  write_previous({found_again, gone, gone_twice, gone_other_values},
                 joined({values_for(1, {{"SPD", 99}}), values_for(2, {{"SPD", 15}, {"AfD", 21}}),
                         values_for(3, {{"SPD", 15}, {"AfD", 21}}), values_for(4, {{"SPD", 14}})}));

  const auto current_values = joined({values_for(5, {{"FDP", 4}}), values_for(7, {{"SPD", 16}})});
  const ObservationSet merged =
      merge_previous_database({poll(5, "https://www.stimmwaage.example/umfragen/insa.htm"), poll(7)},
                              current_values, database_, DOMAIN);

  // The carried observations are numbered on from 7, the highest current id, so old 2 becomes 8
  // and old 4 becomes 9. The gap at 6 is not filled.
  EXPECT_THAT(ids_of(merged.observations), ElementsAre(5, 7, 8, 9));
  EXPECT_THAT(value_ids_of(merged.values), ElementsAre(5, 7, 8, 8, 9));
  EXPECT_EQ(merged.values[1].percent, 16);  // the current values win
  // SPD stands before AfD as it was written, so the stored order of the values is kept and not
  // replaced by the sorted order of a signature.
  EXPECT_EQ(merged.values[2].party, "SPD");
  EXPECT_EQ(merged.values[2].raw_value, "15");
  EXPECT_EQ(merged.values[3].party, "AfD");
  EXPECT_EQ(merged.values[4].percent, 14);

  const Observation& archived = merged.observations[2];
  EXPECT_EQ(archived.page_id, 4);
  // Only the observation id is renumbered: the row is still 2 from the old record, although its id
  // is now 8.
  EXPECT_EQ(archived.row_index, 2);
  EXPECT_EQ(archived.publication_date, "2024-12-01");
  EXPECT_EQ(archived.client, "RTL");
  EXPECT_EQ(archived.raw_meta_json,
            R"({"Größe": "1.002", "Datum": "01.12.2024", "archived_from_previous_database": true, )"
            R"("archive_reason": ")" + archive_reason() + R"("})");
}

// With no current ids to continue from, numbering starts at 1. The values have to move from 40 and
// 41 to the new ids as well, or they would lose their observation.
TEST_F(MergePrevious, RenumbersFromOneWhenTheRunFoundNothing) {
  write_previous({poll(40), poll(41, poll(0).url, "2025-02-01")},
                 joined({values_for(40, {{"SPD", 15}}), values_for(41, {{"SPD", 14}})}));
  const ObservationSet merged = merge_previous_database({}, {}, database_, DOMAIN);
  EXPECT_THAT(ids_of(merged.observations), ElementsAre(1, 2));
  EXPECT_THAT(value_ids_of(merged.values), ElementsAre(1, 2));
}

// The archive marks need an object to be added to. An array or a string is valid JSON but no
// object, so it is kept as text under its own member, just like text that does not parse.
TEST_F(MergePrevious, WrapsMetadataThatIsNoJsonObject) {
  struct Case {
    std::string previous;
    std::string expected_start;
  };
  const std::vector<Case> cases = {
      {"", "{"},
      {"not json {", R"({"previous_raw_meta_json": "not json {", )"},
      {"[1, 2]", R"({"previous_raw_meta_json": "[1, 2]", )"},
      {"\"text\"", R"({"previous_raw_meta_json": "\"text\"", )"},
  };
  for (const Case& c : cases) {
    Observation old = poll(1);
    old.raw_meta_json = c.previous;
    write_previous({old}, values_for(1, {{"SPD", 15}}));
    const ObservationSet merged = merge_previous_database({}, {}, database_, DOMAIN);
    ASSERT_EQ(merged.observations.size(), 1u);
    EXPECT_EQ(merged.observations[0].raw_meta_json,
              c.expected_start + R"("archived_from_previous_database": true, "archive_reason": ")" +
                  archive_reason() + R"("})")
        << c.previous;
  }
}

// The object already has both archive members. The old reason "alt" is overwritten where it
// stands, in front of "Datum", and no member appears a second time.
TEST_F(MergePrevious, ArchivingAgainKeepsTheMembersInPlace) {
  Observation old = poll(1);
  old.raw_meta_json = R"({"archive_reason": "alt", "Datum": "x", "archived_from_previous_database": true})";
  write_previous({old}, values_for(1, {{"SPD", 15}}));
  const ObservationSet merged = merge_previous_database({}, {}, database_, DOMAIN);
  ASSERT_EQ(merged.observations.size(), 1u);
  EXPECT_EQ(merged.observations[0].raw_meta_json,
            R"({"archive_reason": ")" + archive_reason() +
                R"(", "Datum": "x", "archived_from_previous_database": true})");
}

TEST_F(MergePrevious, KeepsOptionalFieldsAsStored) {
  Observation old = poll(1, poll(0).url, std::nullopt, std::nullopt);
  old.institute.reset();
  old.sample_size = 1502;
  old.undecided_percent = 21.5;
  old.method = "TOM";
  write_previous({old}, values_for(1, {{"SPD", 15}}));
  // Takes a copy, because the merged set is a temporary that is gone after this statement and a
  // reference into it would dangle.
  const Observation archived = merge_previous_database({}, {}, database_, DOMAIN).observations.at(0);
  EXPECT_EQ(archived.institute, std::nullopt);
  EXPECT_EQ(archived.client, std::nullopt);
  EXPECT_EQ(archived.publication_date, std::nullopt);
  EXPECT_EQ(archived.sample_size, 1502);
  EXPECT_EQ(archived.undecided_percent, 21.5);
  EXPECT_EQ(archived.method, "TOM");
  // poll() does not set this field, so it stands for a column that was written as missing and must
  // not come back as an empty text.
  EXPECT_EQ(archived.fieldwork_text, std::nullopt);
}

TEST_F(MergePrevious, ReadingThePreviousDatabaseLeavesNoJournalBehind) {
  write_sqlite({}, {}, {poll(3)}, values_for(3, {{"SPD", 15}}), {}, database_);
  const ObservationSet merged = merge_previous_database({}, {}, database_, DOMAIN);
  EXPECT_THAT(ids_of(merged.observations), ElementsAre(1));
  // No journal file of the old database may stay behind for the new one to pick up.
  EXPECT_FALSE(std::filesystem::exists(database_.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(database_.string() + "-shm"));
}

TEST_F(MergePrevious, ADatabaseWithoutTheTablesFailsAndIsClosedAgain) {
  {
    // The inner block closes this connection before the merge opens its own, so side files found
    // afterwards cannot stem from the setup.
    support::Database db(database_);
    // WAL mode is stored in the database file itself, so the connection opened by the merge works
    // in it too and has side files to clean up.
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("CREATE TABLE poll_observations (observation_id INTEGER)");
  }
  // The table has a single column and there is none for values. The merge must report this instead
  // of returning the current records as if no earlier data existed.
  EXPECT_THROW(merge_previous_database({poll(1)}, values_for(1, {{"SPD", 1}}), database_, DOMAIN),
               std::runtime_error);
  // The last connection to a WAL database removes its side files when it closes.
  EXPECT_FALSE(std::filesystem::exists(database_.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(database_.string() + "-shm"));
}

}  // namespace
}  // namespace stimmwaage::scrape
