// The dataset snapshot built from a small hand-made poll database.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cache/monitor/dataset_snapshot.hpp"
#include "cache/store/database.hpp"
#include "cache/store/runtime_paths.hpp"
#include "common/temp_dir.hpp"
#include "support/digest.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;
using ::testing::ElementsAre;

// The insert helpers of the fixture give values by position without naming columns, so a change in
// the order or number of columns here has to be repeated there.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE poll_observations (observation_id INTEGER PRIMARY KEY, page_id INTEGER, table_index INTEGER,
  row_index INTEGER, url TEXT, page_kind TEXT, election_type TEXT, jurisdiction TEXT, section TEXT,
  row_kind TEXT, institute TEXT, client TEXT, publication_date TEXT);
CREATE TABLE poll_values (observation_id INTEGER, party TEXT, percent REAL, raw_value TEXT);
CREATE TABLE coalition_sums (observation_id INTEGER, coalition TEXT, coalition_name TEXT, party_count INTEGER,
  percent_sum REAL, eligible_percent_sum REAL, seat_estimate INTEGER, parliament_seats_model INTEGER,
  majority INTEGER, seat_model TEXT);
)sql";

const std::string PAGE = "https://www.stimmwaage.example/umfragen/forsa.htm";

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and an
// empty database that has only the tables.
class DatasetSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paths_ = runtime_paths_for(dir_.path());
    std::filesystem::create_directories(paths_.data_dir);
    support::Database db = connect(paths_);
    db.exec(SCHEMA);
  }
  // Opens a connection for this one statement and drops it at the end of the line, so the fixture
  // holds none while the snapshot is being built.
  void exec(const std::string& sql) { connect(paths_).exec(sql); }
  // Page, table, kind and scope are fixed and section and client are NULL, so observations differ
  // only in the arguments. An empty date is stored as NULL.
  void observation(int id, const std::string& row_kind, const std::string& date, int row_index,
                   const std::string& institute = "Forsa") {
    exec("INSERT INTO poll_observations VALUES (" + std::to_string(id) + ", 1, 1, " + std::to_string(row_index) +
         ", '" + PAGE + "', 'bundestag_institute', 'bundestag', 'Deutschland', NULL, '" + row_kind + "', '" +
         institute + "', NULL, " + (date.empty() ? "NULL" : "'" + date + "'") + ")");
  }
  void value(int id, const std::string& party, double percent) {
    exec("INSERT INTO poll_values VALUES (" + std::to_string(id) + ", '" + party + "', " + std::to_string(percent) +
         ", '')");
  }
  // The party list is the same for each row; a test tells coalitions apart by name.
  void coalition(int id, const std::string& name, double sum, int seats, int majority) {
    exec("INSERT INTO coalition_sums VALUES (" + std::to_string(id) + ", 'CDU/CSU+SPD', '" + name + "', 2, " +
         std::to_string(sum) + ", NULL, " + std::to_string(seats) + ", 630, " + std::to_string(majority) + ", 'x')");
  }

  testing::TempDir dir_;
  RuntimePaths paths_;
};

std::vector<std::string> keys_of(const Json& snapshot) {
  std::vector<std::string> keys;
  for (const auto& [key, record] : snapshot["records"].items()) keys.push_back(key);
  return keys;
}

// A key joins election type, jurisdiction, row kind, date, institute, client and url with "|" and
// ends in a count. A missing part leaves its place empty: the undated election result has "||"
// before Forsa, and the missing client gives the "||" after it.
TEST_F(DatasetSnapshotTest, RecordsCarryStableKeysCountedWithinTheSameJoinedText) {
  // Observations 7 and 3 share the same joined text. 7 is inserted first, yet 3 gets #1 and 7 gets
  // #2, because the count follows the id.
  observation(7, "poll", "2025-02-20", 1);
  observation(3, "poll", "2025-02-20", 0);
  observation(5, "election_result", "", 4);
  observation(9, "archived", "2025-02-20", 2);  // not a kind the snapshot keeps
  observation(11, "poll", "2025-02-21", 3);     // no values: not in the snapshot
  for (int id : {3, 5, 7, 9}) value(id, "SPD", 16);
  value(3, "AfD", 20.5);

  const Json snapshot = build_dataset_snapshot(paths_);
  const std::string base = "bundestag|Deutschland|poll|2025-02-20|Forsa||" + PAGE;
  EXPECT_THAT(keys_of(snapshot), ElementsAre("bundestag|Deutschland|election_result||Forsa||" + PAGE + "#1",
                                             base + "#1", base + "#2"));
  // Five observations, less the archived one and the one without values.
  EXPECT_EQ(snapshot["record_count"], 3);
  const Json& first = snapshot["records"][base + "#1"];
  EXPECT_EQ(first["row_index"], 0);  // observation 3, the lower id
  EXPECT_EQ(first["key"], base + "#1");
  EXPECT_EQ(first["values"].dump(), R"({"AfD":20.5,"SPD":16.0})");
  std::vector<std::string> members;
  for (const auto& [name, member] : first.items()) members.push_back(name);
  // Members are listed in the order in which they were added: the columns first, then values,
  // signature and key.
  EXPECT_THAT(members, ElementsAre("url", "page_kind", "election_type", "jurisdiction", "section", "row_kind",
                                   "institute", "client", "publication_date", "table_index", "row_index", "values",
                                   "signature", "key"));
  EXPECT_EQ(snapshot["signatures"].size(), 3u);
  // Sorted signatures make the list independent of the order in which the records were read.
  EXPECT_TRUE(std::is_sorted(snapshot["signatures"].begin(), snapshot["signatures"].end()));
}

TEST_F(DatasetSnapshotTest, TheSignatureIsTheDigestOfTheSortedKeyText) {
  observation(1, "poll", "2025-02-20", 2);
  value(1, "SPD", 16);
  value(1, "CDU/CSU", 30);
  const Json record = build_dataset_snapshot(paths_)["records"].begin().value();
  // The digest depends on every character: sorted names in both objects, a space after each comma
  // and colon, null for missing parts and 30.0 for a whole number. A change to any of these gives
  // unchanged records a different signature. The row index is included, the key is not.
  const std::string text =
      R"({"meta": {"client": null, "election_type": "bundestag", "institute": "Forsa", "jurisdiction": "Deutschland", )"
      R"("page_kind": "bundestag_institute", "publication_date": "2025-02-20", "row_index": 2, "row_kind": "poll", )"
      R"("section": null, "table_index": 1, "url": ")" +
      PAGE + R"("}, "values": {"CDU/CSU": 30.0, "SPD": 16.0}})";
  EXPECT_EQ(record["signature"], support::sha256_bytes(text));
}

TEST_F(DatasetSnapshotTest, TheLatestNamedCoalitionOfEachScopeIsKept) {
  observation(1, "poll", "2025-02-20", 0);
  observation(2, "poll", "2025-02-21", 1, "INSA");
  observation(3, "poll", "2025-02-21", 2);
  observation(4, "average", "2025-03-01", 3);  // averages give no coalition rows
  // The numbers show which observation a row came from: id 3 gives a sum of 43, 303 seats and
  // majority 1, id 2 gives 42, 302 and 0.
  for (int id : {1, 2, 3, 4}) coalition(id, "Union-SPD", 40 + id, 300 + id, id % 2);
  // A row without a name gives no entry, so the size checked below stays at one.
  exec("INSERT INTO coalition_sums VALUES (1, 'CDU/CSU+GRUENE', NULL, 2, 40, NULL, 300, 630, 0, 'x')");

  const Json latest = build_dataset_snapshot(paths_)["latest_coalitions"];
  // One scope and one name leave one row. Observation 4 has the latest date but is an average, so
  // it does not replace observation 3.
  ASSERT_EQ(latest.size(), 1u);
  const Json& row = latest["bundestag|Deutschland|Union-SPD"];
  // Equal dates: the higher observation id wins, whatever the institute.
  EXPECT_EQ(row["institute"], "Forsa");
  EXPECT_EQ(row["seat_estimate"], 303);
  EXPECT_EQ(row.dump(),
            R"({"election_type":"bundestag","jurisdiction":"Deutschland","publication_date":"2025-02-21",)"
            R"("institute":"Forsa","coalition_name":"Union-SPD","coalition":"CDU/CSU+SPD","percent_sum":43.0,)"
            R"("seat_estimate":303,"parliament_seats_model":630,"majority":1})");
}

TEST_F(DatasetSnapshotTest, WithoutADatabaseTheSnapshotFailsWithoutCreatingOne) {
  // This folder was never created, so there is neither a data folder nor a file to open.
  const RuntimePaths empty = runtime_paths_for(dir_.path() / "empty");
  EXPECT_THROW(build_dataset_snapshot(empty), MissingDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(empty.database_path));
}

}  // namespace
}  // namespace stimmwaage::cache
