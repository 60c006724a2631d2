/*
 * Creates an empty database with the scrape run's own writer, then fills it inside one
 * transaction. The observations, party values and coalition sums come first, computed in SQL from
 * a running row number, so equal scales give equal rows. The pages are derived from those
 * observations: each page's HTML is built from its rows, stored as a file and parsed again, and
 * the raw cells and observation sources are what the scrape code finds in it. Temporary list
 * tables feed the SQL and must exist before it runs.
 */
#pragma once

// A synthetic poll database of any size for the export benchmark, with the stored copies of its
// pages, so that the raw row map has real rows to find.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "scrape/coalition_source.hpp"
#include "scrape/html_table_reader.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/source_rows.hpp"
#include "scrape/table_reader.hpp"
#include "support/html_document.hpp"
#include "support/atomic_file.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::bench {

// The limits are not symmetrical at zero: the recursive queries for observations and coalitions
// emit their first row before testing the limit, so 0 still gives one, while 0 values gives no
// party values.
struct SyntheticScale {
  // The defaults give 50 pages, 500,000 party values and 5,000,000 coalition sums.
  long observations = 50'000;
  long values_per_observation = 10;     // at most the ten parties
  long coalitions_per_observation = 100;  // at most the 627 combinations
};

namespace synthetic {

// BM_ObservationRawRows multiplies its page count by a literal 1000 to get full pages, so the two
// must change together.
inline constexpr long ROWS_PER_PAGE = 1000;
// The order matters: the index is the party's list position and its bit in the combination mask. A
// scale of 2 values takes CDU/CSU and SPD. Changing the number of parties also changes the 627
// combinations that rows_sql relies on.
inline constexpr std::array<std::string_view, 10> PARTIES = {"CDU/CSU", "SPD", "GRUENE", "FDP", "LINKE",
                                                             "AfD",     "FW",  "BSW",    "SONSTIGE", "SSW"};
// rows_sql picks by i % 8, written as a literal, so the length must stay eight: observation 1 gets
// INSA, observation 8 Forsa. A shorter list would leave NULL names, and further entries would go
// unused.
inline constexpr std::array<std::string_view, 8> INSTITUTES = {"Forsa", "INSA", "Infratest dimap 12.03.2021", "FGW",
                                                               "Emnid", "YouGov", "GMS*", "Allensbach"};
// Picked by i % 6, with the same tie to the length. The empty text and the question mark put
// clients without a real name into the data.
inline constexpr std::array<std::string_view, 6> CLIENTS = {"RTL, n-tv", "Bild", "SPIEGEL (Quelle)", "ZDF", "", "?"};

// Lists the generating queries draw from; dropped again at the end.
inline constexpr std::string_view LISTS = R"(
CREATE TABLE parties (position INTEGER PRIMARY KEY, party TEXT);
CREATE TABLE institutes (position INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE clients (position INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE combinations (position INTEGER PRIMARY KEY, coalition TEXT, coalition_name TEXT, party_count INTEGER);
)";

// Positions start at 0 in all four lists, because rows_sql looks them up by the remainder of a
// division.
inline void fill_lists(support::Database& db) {
  // The table name is formatted into the statement because SQL parameters can stand only for
  // values, not for names.
  auto insert = [&](std::string_view table, std::size_t position, std::string_view text) {
    support::Statement statement = db.prepare(fmt::format("INSERT INTO {} VALUES (?, ?)", table));
    statement.bind_int(1, static_cast<std::int64_t>(position));
    statement.bind(2, std::string(text));
    statement.step();
  };
  for (std::size_t i = 0; i < PARTIES.size(); ++i) insert("parties", i, PARTIES[i]);
  for (std::size_t i = 0; i < INSTITUTES.size(); ++i) insert("institutes", i, INSTITUTES[i]);
  for (std::size_t i = 0; i < CLIENTS.size(); ++i) insert("clients", i, CLIENTS[i]);
  // Every combination of two to five parties.
  long position = 0;
  // Each bit of the mask stands for one party. Sizes two to five give 45 + 120 + 210 + 252 = 627
  // rows. Mask 3 is the first kept, CDU/CSU+SPD at position 0; mask 4 is skipped as a single
  // party, and mask 5, CDU/CSU+GRUENE, gets position 1, so positions have no gaps.
  for (unsigned mask = 0; mask < (1u << PARTIES.size()); ++mask) {
    const int count = __builtin_popcount(mask);
    if (count < 2 || count > 5) continue;
    std::vector<std::string_view> members;
    for (std::size_t i = 0; i < PARTIES.size(); ++i) {
      if ((mask & (1u << i)) != 0) members.push_back(PARTIES[i]);
    }
    support::Statement statement = db.prepare("INSERT INTO combinations VALUES (?, ?, ?, ?)");
    statement.bind_int(1, position);
    statement.bind(2, fmt::format("{}", fmt::join(members, "+")));
    // Only every twentieth combination has a name; for the others the parameter stays unbound,
    // which SQLite stores as NULL.
    if (position % 20 == 0) statement.bind(3, fmt::format("Koalition {}", position));
    statement.bind_int(4, count);
    statement.step();
    ++position;
  }
}

// Pages follow from integer division: observation 1000 is row 999 of page 1, observation 1001 row
// 0 of page 2. The page number also picks the kind, in a cycle of three. Coalitions step through
// the list by 7, which shares no factor with 627, so up to 627 per observation are distinct;
// observation 1 starts with positions 37 and 44.
inline std::string rows_sql(const SyntheticScale& scale) {
  // The text passes through fmt, so literal braces must be doubled, as in the JSON column, while
  // the percent signs belong to SQLite's printf.
  return fmt::format(R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {observations})
INSERT INTO poll_observations
SELECT i, (i - 1) / {per_page} + 1, 0, (i - 1) % {per_page},
  printf('https://www.stimmwaage.example/umfragen/seite-%d.htm', (i - 1) / {per_page} + 1),
  CASE (i - 1) / {per_page} % 3 WHEN 0 THEN 'landtag' WHEN 1 THEN 'bundestag_institute' ELSE 'europawahl' END,
  CASE (i - 1) / {per_page} % 3 WHEN 0 THEN 'landtag' WHEN 1 THEN 'bundestag' ELSE 'europawahl' END,
  CASE (i - 1) / {per_page} % 3 WHEN 0 THEN printf('Land %d', i % 16) ELSE 'Deutschland' END,
  'Umfragen', CASE WHEN i % 50 = 0 THEN 'election_result' WHEN i % 77 = 0 THEN 'average' ELSE 'poll' END,
  CASE WHEN i % 50 = 0 THEN NULL ELSE (SELECT name FROM institutes WHERE position = i % 8) END,
  (SELECT name FROM clients WHERE position = i % 6),
  CASE WHEN i % 41 = 0 THEN NULL ELSE date('2000-01-01', printf('+%d days', (i * 7919) % 9000)) END,
  printf('%02d.-%02d.03.', i % 20 + 1, i % 20 + 5), date('2000-01-01', printf('+%d days', (i * 7919) % 9000 - 7)),
  date('2000-01-01', printf('+%d days', (i * 7919) % 9000 - 2)), CASE i % 4 WHEN 0 THEN 'T' WHEN 1 THEN 'O' ELSE NULL END,
  CASE WHEN i % 9 = 0 THEN NULL ELSE 1000 + i % 1500 END, (i % 300) / 10.0, '{{"Datum": "x"}}'
FROM n;
INSERT INTO poll_values
SELECT o.observation_id, p.party, ((o.observation_id * 31 + p.position * 17) % 400) / 10.0, '1 %'
FROM poll_observations o JOIN parties p ON p.position < {values};
INSERT INTO coalition_sums
SELECT o.observation_id, c.coalition, c.coalition_name, c.party_count,
  ((o.observation_id + c.position) % 1000) / 10.0, ((o.observation_id + c.position) % 900) / 10.0,
  (o.observation_id + c.position) % 600, 598, (o.observation_id + c.position) % 2, 'Sainte-Lague, 5 %'
FROM poll_observations o
JOIN (WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < {coalitions} - 1) SELECT j FROM k) ks
JOIN combinations c ON c.position = (o.observation_id * 37 + ks.j * 7) % 627;
)",
                     fmt::arg("observations", scale.observations), fmt::arg("per_page", ROWS_PER_PAGE),
                     fmt::arg("values", scale.values_per_observation),
                     fmt::arg("coalitions", scale.coalitions_per_observation));
}

// The stored page of one page id: a table whose header row is followed by one row per
// observation of the page, its raw cells and the observations' sources as the scrape run
// stores them.
inline void write_page(support::Database& db, const std::filesystem::path& root, std::int64_t page_id,
                       const std::string& url, const std::string& kind) {
  std::string html = "<html><head><title>Seite</title></head><body><table><tr><th>Institut</th><th>Auftraggeber</th>"
                     "<th>Datum</th><th>CDU/CSU</th><th>SPD</th></tr>\n";
  // The order by id makes the HTML rows follow row_index, which counts up with the id within a
  // page. COALESCE turns NULL into empty text, since reading the column as a string below would
  // otherwise fail.
  support::Statement rows = db.prepare(
      "SELECT COALESCE(institute, ''), COALESCE(client, ''), COALESCE(publication_date, '') FROM poll_observations "
      "WHERE page_id = ? ORDER BY observation_id");
  rows.bind_int(1, page_id);
  while (rows.step()) {
    // The texts go in unescaped, so the list entries must not contain markup characters. The two
    // percentages are fixed and do not match poll_values.
    html += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>30 %</td><td>20 %</td></tr>\n",
                        std::get<std::string>(rows.column(0)), std::get<std::string>(rows.column(1)),
                        std::get<std::string>(rows.column(2)));
  }
  html += "</table></body></html>\n";
  // Stored relative to root, so the path in the database does not depend on where root lies.
  const std::string raw_path = fmt::format("data/raw_html/seite-{}.htm", page_id);
  support::write_file_atomically(root / raw_path, html);
  support::Statement page = db.prepare("INSERT INTO pages VALUES (?, ?, ?, 'Seite', '2025-02-23T19:05:09+01:00', ?)");
  page.bind_int(1, page_id);
  page.bind(2, url);
  page.bind(3, kind);
  page.bind(4, raw_path);
  page.step();
  support::Statement cell = db.prepare("INSERT INTO raw_table_cells VALUES (?, ?, ?, ?, ?)");
  // Parses the very text that was written to the file, so the raw cells agree with what a later
  // reading of the stored page finds.
  const support::HtmlDocument document = support::HtmlDocument::parse(html);
  const scrape::RawTableView raw = scrape::raw_table_view(document);
  const std::vector<scrape::RawTableRows>& tables = raw.tables;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (std::size_t r = 0; r < tables[t].size(); ++r) {
      for (std::size_t c = 0; c < tables[t][r].size(); ++c) {
        // SQLite accepts new bindings on a statement that has been stepped only after a reset.
        cell.reset();
        cell.bind_int(1, page_id);
        cell.bind_int(2, static_cast<std::int64_t>(t));
        cell.bind_int(3, static_cast<std::int64_t>(r));
        cell.bind_int(4, static_cast<std::int64_t>(c));
        cell.bind(5, tables[t][r][c]);
        cell.step();
      }
    }
  }
  const scrape::SourceRows sources(document, raw, scrape::read_html_tables(document).value_or(std::vector<scrape::HtmlTable>{}),
                                   scrape::stored_page_kind(kind));
  support::Statement observations =
      db.prepare("SELECT observation_id, table_index, row_index FROM poll_observations WHERE page_id = ?");
  observations.bind_int(1, page_id);
  support::Statement source = db.prepare("INSERT INTO observation_sources VALUES (?, 0, ?, ?)");
  while (observations.step()) {
    scrape::Observation observation;
    observation.observation_id = std::get<std::int64_t>(observations.column(0));
    observation.table_index = std::get<std::int64_t>(observations.column(1));
    observation.row_index = std::get<std::int64_t>(observations.column(2));
    const scrape::ObservationSource found = sources.source_of(observation);
    source.reset();
    source.bind_int(1, found.observation_id);
    // A reset keeps earlier bindings in SQLite, so a missing index must be bound as NULL
    // explicitly, or the row would take over the previous observation's index.
    if (found.raw_table_index) source.bind_int(2, *found.raw_table_index);
    else source.bind_null(2);
    if (found.raw_row_index) source.bind_int(3, *found.raw_row_index);
    else source.bind_null(3);
    source.step();
  }
}

}  // namespace synthetic

// Deletes everything under root first, so root must be a folder kept for this purpose.
inline void write_synthetic_site_database(const std::filesystem::path& root, const SyntheticScale& scale) {
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "data" / "raw_html");
  // The tables, indexes and views exactly as the scrape run writes them.
  const std::vector<scrape::CoalitionRow> no_rows;
  scrape::write_sqlite({}, {}, {}, {}, scrape::CoalitionList(no_rows), std::vector<scrape::ObservationSource>{},
                       root / "data" / "stimmwaage.sqlite");
  support::Database db(root / "data" / "stimmwaage.sqlite");
  // Must come before BEGIN, as SQLite does not change this setting inside a transaction.
  db.exec("PRAGMA synchronous = OFF;");
  db.exec("BEGIN");
  db.exec(synthetic::LISTS);
  synthetic::fill_lists(db);
  db.exec(synthetic::rows_sql(scale));
  // The url and kind depend only on the page number, so DISTINCT yields one row per page.
  support::Statement pages = db.prepare("SELECT DISTINCT page_id, url, page_kind FROM poll_observations ORDER BY page_id");
  // The query is read to its end before write_page starts inserting. No read may remain open at
  // the DROP below either, since SQLite refuses to drop a table while a statement on the
  // connection is still reading.
  std::vector<std::tuple<std::int64_t, std::string, std::string>> found;
  while (pages.step()) {
    found.emplace_back(std::get<std::int64_t>(pages.column(0)), std::get<std::string>(pages.column(1)),
                       std::get<std::string>(pages.column(2)));
  }
  for (const auto& [page_id, url, kind] : found) synthetic::write_page(db, root, page_id, url, kind);
  db.exec("DROP TABLE parties; DROP TABLE institutes; DROP TABLE clients; DROP TABLE combinations;");
  db.exec("COMMIT");
}

}  // namespace stimmwaage::bench
