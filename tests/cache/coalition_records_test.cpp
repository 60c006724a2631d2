/*
 * Checks that the record sources for coalitions and party values deliver exactly what their
 * reference SQL queries return, in the same order. A generated database is written to a temporary
 * folder and opened once; the query and the source then read it through the same connection, and
 * both results are flattened into lines of text and compared. Column names are compared too, so a
 * source has to follow its query in names, order, types and values.
 */
#include "cache/export/coalition_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache/export/site_data_queries.hpp"
#include "cache/export/value_records.hpp"
#include "common/temp_dir.hpp"
#include "scrape/poll_database.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;

// The prefix keeps the storage type in the comparison: integer 1 gives "i1", real 1 gives
// "r1.000000", and the text "null" gives "tnull", unlike a real null. The six decimals of
// std::to_string are enough for the stored eighths, such as 0.625.
std::string text_of(const support::ValueView& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return "i" + std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) return "r" + std::to_string(*real);
  if (const auto* text = std::get_if<std::string_view>(&value)) return "t" + std::string(*text);
  return "null";
}

// The same texts for owned values. Both overloads must keep the same format, or equal records
// would compare as different.
std::string text_of(const support::Value& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return "i" + std::to_string(*integer);
  if (const auto* real = std::get_if<double>(&value)) return "r" + std::to_string(*real);
  if (const auto* text = std::get_if<std::string>(&value)) return "t" + *text;
  return "null";
}

// Observations of three scopes in a shuffled order of ids and dates, with undated ones, results,
// averages and equal dates; each with named rows, unnamed rows with and without the AfD, and
// names that sort before and after each other.
fs::path write_database(const fs::path& folder) {
  const char* scopes[][2] = {{"landtag", "Bayern"}, {"bundestag", "Deutschland"}, {"landtag", "Berlin"}};
  const scrape::RowKind kinds[] = {scrape::RowKind::poll, scrape::RowKind::poll, scrape::RowKind::election_result,
                                   scrape::RowKind::average, scrape::RowKind::poll};
  const char* dates[] = {"2024-03-01", "2023-12-24", "2024-03-01", "", "2021-07-15", "2024-01-09"};
  std::vector<scrape::Observation> observations;
  std::vector<scrape::CoalitionRow> rows;
  std::vector<scrape::PartyValue> values;
  for (std::int64_t id = 1; id <= 60; ++id) {
    scrape::Observation o;
    // 61 is prime, so the ids 1 to 60 map to 60 different ids in mixed order: 1 becomes 37, 2
    // becomes 13, 3 becomes 50. Insertion order therefore says nothing about id order.
    o.observation_id = (id * 37) % 61;
    const auto& scope = scopes[id % 3];
    o.election_type = scope[0];
    o.jurisdiction = scope[1];
    o.row_kind = kinds[id % 5];
    o.url = "https://www.stimmwaage.example/umfragen/seite-" + std::to_string(id % 4) + ".htm";
    if (id % 7 != 0) o.institute = "Institut " + std::to_string(id % 3);
    // Every sixth observation, starting with id 3, meets the empty date and keeps publication_date
    // unset.
    if (const std::string date = dates[id % 6]; !date.empty()) o.publication_date = date;
    o.client = id % 2 == 0 ? std::optional<std::string>("Zeitung " + std::to_string(id % 5)) : std::nullopt;
    o.sample_size = id * 100;
    observations.push_back(o);
    // Parties stored out of their order; every eleventh observation has no values.
    const char* parties[] = {"SPD", "AfD", "CDU/CSU", "Sonstige", "BSW"};
    for (std::size_t p = 0; p < 5 && id % 11 != 0; ++p) {
      // Leaves gaps that shift with the id: for id 1 the third party is skipped and four remain,
      // for id 2 the second and fifth are skipped and three remain.
      if ((id + static_cast<std::int64_t>(p)) % 3 == 0) continue;
      values.push_back({o.observation_id, parties[p], static_cast<double>(id * 5 + p) / 8, "x"});
    }
    const std::pair<const char*, std::optional<std::string>> coalitions[] = {
        {"CDU/CSU+SPD", "Union-SPD"}, {"SPD+GRUENE", "SPD-Gruene"}, {"CDU/CSU+AfD", std::nullopt},
        {"AfD+BSW+FW", std::nullopt}, {"SPD+GRUENE+FDP", "Ampel"},  {"SPD+LINKE", std::nullopt}};
    for (std::size_t k = 0; k < 6; ++k) {
      // Drops one or two of the six coalitions per observation. For id 1 only k = 3 goes, for id 3
      // both k = 1 and k = 5, so the sets of rows differ between observations.
      if ((id + static_cast<std::int64_t>(k)) % 4 == 0) continue;
      rows.push_back({o.observation_id, coalitions[k].first, coalitions[k].second, 2,
                      static_cast<double>(id + k) / 4, 1.5, id, 630, id % 2, "Sainte-Lague"});
    }
  }
  const fs::path database = folder / "stimmwaage.sqlite";
  scrape::write_sqlite({}, {}, observations, values, rows, database);
  return database;
}

// The records of the source, value by value, match those of the query, and in its order.
void expect_records_of_query(support::Database& db, RecordSource& records, std::string_view query) {
  std::vector<std::string> expected;
  for (const support::Row& row : db.query(query)) {
    std::string line;
    for (const support::Value& value : row.values()) line += text_of(value) + "|";
    expected.push_back(line);
  }
  // Two empty results would match as well, so the query has to give more than 100 records before
  // the comparison means anything.
  ASSERT_GT(expected.size(), 100u);
  // The names come from a prepared statement, which knows its columns without being stepped
  // through its rows.
  support::Statement reference = db.prepare(query);
  std::vector<std::string> names;
  for (int i = 0; i < reference.column_count(); ++i) names.push_back(reference.column_name(i));
  EXPECT_EQ(records.column_names(), names);
  std::vector<std::string> got;
  std::vector<support::ValueView> values;
  // Each record is turned into text before the next call, so no view is used after the source has
  // moved on.
  while (records.next(values)) {
    std::string line;
    for (const support::ValueView& value : values) line += text_of(value) + "|";
    got.push_back(line);
  }
  EXPECT_EQ(got, expected);
}

TEST(CoalitionRecords, GiveTheRecordsOfTheCoalitionQueryInItsOrder) {
  testing::TempDir dir;
  support::Database db(write_database(dir.path()));
  CoalitionRecords records(db);
  expect_records_of_query(db, records, COALITIONS_QUERY);
}

TEST(ValueRecords, GiveTheRecordsOfEachValueQueryInItsOrder) {
  testing::TempDir dir;
  support::Database db(write_database(dir.path()));
  // Both sources are open on one connection before either is read.
  ValueRecords latest(db, LATEST_VALUE_QUERIES());
  ValueRecords dated(db, POLL_VALUE_QUERIES());
  expect_records_of_query(db, latest, LATEST_VALUES_QUERY);
  expect_records_of_query(db, dated, POLL_VALUES_QUERY);
}

}  // namespace
}  // namespace stimmwaage::cache
