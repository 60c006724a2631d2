/*
 * Writes small scrape runs into a SQLite file, opens it again read-only and checks the schema, the
 * stored values and the files left in the folder. ScrapeRun starts out as a valid run; a test
 * changes its lists where needed and hands them over in one write. Each test gets its own fixture
 * and temporary folder, so the folder listing can be compared exactly. Small query helpers reduce
 * results to texts, a count or column descriptions. The parameterised test at the end spoils a
 * second run and expects the database from the first to survive byte for byte.
 */
#include "scrape/poll_database.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::scrape {
namespace {

namespace fs = std::filesystem;
using support::Database;
using support::Value;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::string_view SEAT_MODEL = "Sainte-Lague; simplified";

// One small run: two pages, a row observation and an overview column observation.
struct ScrapeRun {
  // The ids skip 2: page_id is a key that the cells and observations point to, not a position in
  // this list.
  std::vector<Page> pages{
      {1, "https://www.stimmwaage.example/umfragen/", PageKind::bundestag_overview, "Umfragen", "2025-02-23T19:05:09+01:00",
       "data/raw_html/umfragen.html"},
      {3, "https://www.stimmwaage.example/umfragen/insa.htm", PageKind::bundestag_institute, "INSA",
       "2025-02-23T19:05:10+01:00", "data/raw_html/insa.html"},
  };
  // The second cell sits at page 3, table 0, row 1, the same place the first observation names.
  // The last one is empty on purpose, for the check that empty text is not stored as NULL.
  std::vector<RawCell> cells{{3, 0, 0, 0, "Datum"}, {3, 0, 1, 0, "20.02.2025"}, {1, 0, 0, 1, ""}};
  // The first observation fills every optional field and the second leaves all nine empty, so both
  // ways of storing them are covered.
  std::vector<Observation> observations{
      {1, 3, 0, 1, "https://www.stimmwaage.example/umfragen/insa.htm", PageKind::bundestag_institute, "bundestag",
       "Deutschland", "INSA", RowKind::poll, "INSA", "Bild", "2025-02-20", "17.02.–20.02.", "2025-02-17",
       "2025-02-20", "O", 2008, 18.5, R"({"Datum": "20.02.2025"})"},
      {2, 1, 0, -1, "https://www.stimmwaage.example/umfragen/", PageKind::bundestag_overview, "bundestag", "Deutschland",
       "Bundestag", RowKind::average, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt, std::nullopt, R"({"source_column": "Ø", "date": ""})"},
  };
  // Observation and party together form the key, so a second entry for observation 1 and SPD would
  // replace the 16.0.
  std::vector<PartyValue> values{{1, "CDU/CSU", 30.0, "30 %"}, {1, "SPD", 16.0, "16 %"}, {2, "AfD", 20.5, "20,5 %"}};
  std::vector<CoalitionRow> coalitions{
      // The row only views its seat model text, so it must be one that outlives the row.
      {1, "CDU/CSU+SPD", "Union-SPD", 2, 46.0, 46.0, 349, 630, 1, SEAT_MODEL},
      {1, "CDU/CSU+AfD", std::nullopt, 2, 50.5, 50.5, 380, 630, 1, SEAT_MODEL},
  };

  void write(const fs::path& path) const { write_sqlite(pages, cells, observations, values, coalitions, path); }
};

// std::get throws if the first column is NULL or a number, so a query passed here must yield text
// in every row.
std::vector<std::string> texts(Database& db, const std::string& sql) {
  std::vector<std::string> result;
  for (const auto& row : db.query(sql)) result.push_back(std::get<std::string>(row[0]));
  return result;
}

// at(0) throws on an empty result; a count(*) query always has one row.
std::int64_t count(Database& db, const std::string& sql) {
  return std::get<std::int64_t>(db.query(sql).at(0)[0]);
}

// name:type:notnull:pk for each column.
std::vector<std::string> column_info(Database& db, const std::string& table) {
  std::vector<std::string> result;
  for (const auto& row : db.query("PRAGMA table_info(" + table + ")")) {
    result.push_back(std::get<std::string>(row["name"]) + ":" + std::get<std::string>(row["type"]) + ":" +
                     std::to_string(std::get<std::int64_t>(row["notnull"])) + ":" +
                     std::to_string(std::get<std::int64_t>(row["pk"])));
  }
  return result;
}

std::vector<std::string> column_names(Database& db, const std::string& table) {
  return texts(db, "SELECT name FROM pragma_table_info('" + table + "')");
}

template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& fields) {
  // The braces pick the range constructor, which builds an owned string from each view.
  return {fields.begin(), fields.end()};
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> result;
  for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(result.begin(), result.end());
  return result;
}

class PollDatabaseTest : public ::testing::Test {
 protected:
  // Must stay above db_path, which is built from it while the members are initialised in order.
  testing::TempDir dir;
  fs::path db_path = dir / "stimmwaage.sqlite";
  ScrapeRun run;
};

TEST_F(PollDatabaseTest, WrittenFileHoldsExactlyTheSchemaInWalMode) {
  run.write(db_path);
  // The folder is listed before the database is opened, because reading a file in WAL mode can
  // itself create -wal and -shm files beside it.
  EXPECT_THAT(files_in(dir.path()), ElementsAre("stimmwaage.sqlite"));
  Database db(db_path, Database::Mode::read_only);
  // Ordering by rowid checks the order of creation as well. The names left out belong to indexes
  // that SQLite makes by itself for UNIQUE columns and composite keys.
  EXPECT_THAT(texts(db, "SELECT type || ' ' || name || ' ' || tbl_name FROM sqlite_master "
                        "WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY rowid"),
              ElementsAre("table pages pages", "table raw_table_cells raw_table_cells",
                          "table poll_observations poll_observations", "table poll_values poll_values",
                          "table coalition_sums coalition_sums", "index idx_obs_scope_date poll_observations",
                          "index idx_values_party poll_values", "index idx_coalition_obs coalition_sums",
                          "view v_poll_values v_poll_values", "view v_coalition_sums v_coalition_sums"));
  // WAL mode is recorded in the file, so this new connection sees what the writer set.
  EXPECT_EQ(std::get<std::string>(db.query("PRAGMA journal_mode")[0][0]), "wal");
  EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%'"), 0);

  // page_id shows 0 for notnull although it is the key: the flag reports only a written NOT NULL,
  // and an INTEGER PRIMARY KEY stands for the rowid, which cannot be null.
  EXPECT_THAT(column_info(db, "pages"),
              ElementsAre("page_id:INTEGER:0:1", "url:TEXT:1:0", "kind:TEXT:0:0", "title:TEXT:0:0",
                          "fetched_at:TEXT:0:0", "raw_path:TEXT:0:0"));
  EXPECT_THAT(column_info(db, "raw_table_cells"),
              ElementsAre("page_id:INTEGER:0:0", "table_index:INTEGER:0:0", "row_index:INTEGER:0:0",
                          "col_index:INTEGER:0:0", "cell_text:TEXT:0:0"));
  // Places 1 and 2 show a key made of both columns; a party can occur once per observation.
  EXPECT_THAT(column_info(db, "poll_values"),
              ElementsAre("observation_id:INTEGER:0:1", "party:TEXT:0:2", "percent:REAL:0:0", "raw_value:TEXT:0:0"));
  EXPECT_THAT(column_info(db, "coalition_sums"),
              ElementsAre("observation_id:INTEGER:0:0", "coalition:TEXT:0:0", "coalition_name:TEXT:0:0",
                          "party_count:INTEGER:0:0", "percent_sum:REAL:0:0", "eligible_percent_sum:REAL:0:0",
                          "seat_estimate:INTEGER:0:0", "parliament_seats_model:INTEGER:0:0",
                          "majority:INTEGER:0:0", "seat_model:TEXT:0:0"));
  // Types are checked at a few positions counted from 0, so a field inserted before sample_size
  // moves 17 and 18. The names are compared in full with OBSERVATION_FIELDS.
  const auto observation_columns = column_info(db, "poll_observations");
  EXPECT_EQ(observation_columns.front(), "observation_id:INTEGER:0:1");
  EXPECT_EQ(observation_columns[17], "sample_size:INTEGER:0:0");
  EXPECT_EQ(observation_columns[18], "undecided_percent:REAL:0:0");
  EXPECT_EQ(observation_columns.back(), "raw_meta_json:TEXT:0:0");
  EXPECT_THAT(column_names(db, "poll_observations"), ElementsAreArray(names(OBSERVATION_FIELDS)));
  // table_info does not report UNIQUE, so it is looked up in the stored CREATE text, where spacing
  // and case have to match.
  EXPECT_THAT(texts(db, "SELECT sql FROM sqlite_master WHERE name = 'pages'"),
              ElementsAre(::testing::HasSubstr("url TEXT NOT NULL UNIQUE")));

  // The column order matters: SQLite uses such an index from its leftmost column on, so
  // election_type has to be known before jurisdiction helps.
  EXPECT_THAT(texts(db, "SELECT name FROM pragma_index_info('idx_obs_scope_date')"),
              ElementsAre("election_type", "jurisdiction", "publication_date"));
  EXPECT_THAT(texts(db, "SELECT name FROM pragma_index_info('idx_values_party')"), ElementsAre("party"));
  EXPECT_THAT(texts(db, "SELECT name FROM pragma_index_info('idx_coalition_obs')"), ElementsAre("observation_id"));

  // The view carries every observation field and then only what poll_values adds, so
  // observation_id appears once.
  auto poll_view = names(OBSERVATION_FIELDS);
  poll_view.insert(poll_view.end(), {"party", "percent", "raw_value"});
  EXPECT_THAT(column_names(db, "v_poll_values"), ElementsAreArray(poll_view));
  std::vector<std::string> coalition_view{"election_type", "jurisdiction", "publication_date", "row_kind", "institute"};
  for (const auto field : COALITION_ROW_FIELDS) coalition_view.emplace_back(field);
  EXPECT_THAT(column_names(db, "v_coalition_sums"), ElementsAreArray(coalition_view));
}

TEST_F(PollDatabaseTest, RowsKeepTheirValuesAndNaturalTypes) {
  run.write(db_path);
  Database db(db_path, Database::Mode::read_only);
  const auto observations = db.query("SELECT * FROM poll_observations ORDER BY observation_id");
  // Stops the test here if a row is lacking, since the lines below index both.
  ASSERT_EQ(observations.size(), 2u);
  EXPECT_EQ(std::get<std::string>(observations[0]["fieldwork_text"]), "17.02.–20.02.");
  EXPECT_EQ(std::get<std::int64_t>(observations[0]["sample_size"]), 2008);
  EXPECT_EQ(std::get<double>(observations[0]["undecided_percent"]), 18.5);
  EXPECT_EQ(std::get<std::int64_t>(observations[1]["row_index"]), -1);
  // An absent optional must arrive as NULL; an empty text or a 0 would pass for a known value.
  for (const char* column : {"institute", "client", "publication_date", "method", "sample_size", "undecided_percent"}) {
    EXPECT_TRUE(support::is_missing(observations[1][column])) << column;
  }
  EXPECT_EQ(std::get<std::string>(observations[1]["raw_meta_json"]), R"({"source_column": "Ø", "date": ""})");

  // typeof names the storage class of each value, so even whole percents such as 30.0 must be
  // stored as real.
  EXPECT_THAT(texts(db, "SELECT typeof(percent) || ' ' || typeof(raw_value) FROM poll_values"),
              ::testing::Each("real text"));
  // Rowid order is the order of insertion, so the null belongs to the second coalition, the one
  // without a name.
  EXPECT_THAT(texts(db, "SELECT typeof(percent_sum) || typeof(seat_estimate) || typeof(coalition_name) "
                        "FROM coalition_sums ORDER BY rowid"),
              ElementsAre("realintegertext", "realintegernull"));
  EXPECT_THAT(texts(db, "SELECT seat_model FROM coalition_sums"), ::testing::Each(std::string(SEAT_MODEL)));
  // An empty cell text stays text: it is not the same as no cell.
  EXPECT_EQ(count(db, "SELECT count(*) FROM raw_table_cells WHERE cell_text = ''"), 1);
  EXPECT_EQ(count(db, "SELECT count(*) FROM v_poll_values"), 3);
  // Both coalitions belong to observation 1, and the view takes the institute from there.
  EXPECT_EQ(count(db, "SELECT count(*) FROM v_coalition_sums WHERE institute = 'INSA' AND majority = 1"), 2);
  // The overview's column observations (row -1) never meet a raw cell.
  EXPECT_EQ(count(db, "SELECT count(*) FROM poll_observations o JOIN raw_table_cells c ON c.page_id = o.page_id "
                      "AND c.table_index = o.table_index AND c.row_index = o.row_index WHERE o.row_index = -1"),
            0);
}

TEST_F(PollDatabaseTest, ManyCoalitionRowsAreStoredWholeAndInTheirOrder) {
  // Several blocks of rows and a last statement shorter than the others.
  std::vector<CoalitionRow> rows;
  // The number in the coalition text and in the seats differs for every row, so a lost or swapped
  // row shows up. Eighths are exact in binary (i = 3 gives 0.375), which lets the percent sums be
  // compared with plain equality. Every fifth row has no name, which mixes NULL and text within
  // the same statements.
  for (std::int64_t i = 0; i < 9'000 + 37; ++i) {
    rows.push_back({i % 2 + 1, "P" + std::to_string(i) + "+SPD", i % 5 == 0 ? std::optional<std::string>("Ampel") : std::nullopt,
                    2, static_cast<double>(i) / 8, 1.5, i, 630, i % 2, SEAT_MODEL});
  }
  write_sqlite(run.pages, run.cells, run.observations, run.values, rows, db_path);
  Database db(db_path, Database::Mode::read_only);
  const auto stored = db.query("SELECT coalition, coalition_name, percent_sum, seat_estimate FROM coalition_sums ORDER BY rowid");
  ASSERT_EQ(stored.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::get<std::string>(stored[i][0]), rows[i].coalition);
    EXPECT_EQ(support::is_missing(stored[i][1]), !rows[i].coalition_name) << i;
    EXPECT_EQ(std::get<double>(stored[i][2]), rows[i].percent_sum);
    EXPECT_EQ(std::get<std::int64_t>(stored[i][3]), rows[i].seat_estimate);
  }
}

// A repeated party value replaces the earlier one, unlike a repeated page URL or observation id,
// which makes the whole write fail.
TEST_F(PollDatabaseTest, LaterPartyValueForTheSameObservationAndPartyWins) {
  run.values.push_back({1, "SPD", 17.0, "17 %"});
  run.write(db_path);
  Database db(db_path, Database::Mode::read_only);
  const auto spd = db.query("SELECT percent, raw_value FROM poll_values WHERE observation_id = 1 AND party = 'SPD'");
  ASSERT_EQ(spd.size(), 1u);
  EXPECT_EQ(std::get<double>(spd[0]["percent"]), 17.0);
  EXPECT_EQ(std::get<std::string>(spd[0]["raw_value"]), "17 %");
  // Four values went in and three rows remain, so the SPD row was replaced, not added to.
  EXPECT_EQ(count(db, "SELECT count(*) FROM poll_values"), 3);
}

// The schema must not depend on the data: a reader can query the view and get no rows instead of
// an error.
TEST_F(PollDatabaseTest, RunWithoutCoalitionRowsStillCreatesTheirTableIndexAndView) {
  run.coalitions.clear();
  run.write(db_path);
  Database db(db_path, Database::Mode::read_only);
  EXPECT_EQ(count(db, "SELECT count(*) FROM coalition_sums"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM v_coalition_sums"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('idx_coalition_obs', 'v_coalition_sums')"), 2);
}

TEST_F(PollDatabaseTest, RewriteHoldsOnlyTheNewRunAndRemovesOldCompanionFiles) {
  run.write(db_path);
  // SQLite finds these files by the database's name plus the suffix, so an old log left here could
  // be taken as belonging to the new file. Both streams are temporaries that close at the end of
  // their statement, so the text is on disk before the second write.
  std::ofstream(dir / "stimmwaage.sqlite-wal") << "stale write-ahead log";
  std::ofstream(dir / "stimmwaage.sqlite-shm") << "stale shared memory";

  ScrapeRun second;
  // Only observation 1 stays. The first two values and both coalitions belong to it, so no
  // remaining row points to the removed observation.
  second.observations.resize(1);
  second.values.resize(2);
  second.pages[0].title = "Neu";
  second.write(db_path);

  EXPECT_THAT(files_in(dir.path()), ElementsAre("stimmwaage.sqlite"));
  Database db(db_path, Database::Mode::read_only);
  EXPECT_EQ(count(db, "SELECT count(*) FROM poll_observations"), 1);
  EXPECT_EQ(count(db, "SELECT count(*) FROM poll_values"), 2);
  EXPECT_THAT(texts(db, "SELECT title FROM pages WHERE page_id = 1"), ElementsAre("Neu"));
}

// The name becomes part of the test's name, so it may hold only characters that GoogleTest allows
// there. The function pointer accepts a lambda only if it captures nothing, and message need only
// be a part of the error text.
struct BrokenRun {
  const char* name;
  void (*spoil)(ScrapeRun&);
  const char* message;
};

class FailedWriteTest : public PollDatabaseTest, public ::testing::WithParamInterface<BrokenRun> {};

TEST_P(FailedWriteTest, LeavesThePreviousDatabaseUntouchedAndNoTemporaryFiles) {
  // A good database has to exist first, or there would be nothing for the failed write to damage.
  run.write(db_path);
  const std::string before = support::read_file(db_path);

  ScrapeRun broken;
  GetParam().spoil(broken);
  // The matcher calls the lambda itself, and it also accepts types derived from
  // std::runtime_error.
  EXPECT_THAT([&] { broken.write(db_path); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr(GetParam().message)));

  EXPECT_THAT(files_in(dir.path()), ElementsAre("stimmwaage.sqlite"));
  // Compared as bytes before the file is opened again; the queries after it show that it is still
  // a readable database.
  EXPECT_EQ(support::read_file(db_path), before);
  Database db(db_path, Database::Mode::read_only);
  EXPECT_EQ(count(db, "SELECT count(*) FROM pages"), 2);
  EXPECT_EQ(count(db, "SELECT count(*) FROM v_poll_values"), 3);
}

// Each case breaks uniqueness in another table, pages and then poll_observations, and expects
// SQLite's own message naming the table and column. The last lambda puts the case's name in the
// test name in place of a running number.
INSTANTIATE_TEST_SUITE_P(
    DuplicateKeys, FailedWriteTest,
    ::testing::Values(BrokenRun{"DuplicateUrl", [](ScrapeRun& r) { r.pages[1].url = r.pages[0].url; },
                                "UNIQUE constraint failed: pages.url"},
                      BrokenRun{"DuplicateObservationId",
                                [](ScrapeRun& r) { r.observations[1].observation_id = 1; },
                                "UNIQUE constraint failed: poll_observations.observation_id"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stimmwaage::scrape
