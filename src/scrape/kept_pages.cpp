/*
 * Reads pages back out of an earlier SQLite poll database and hands each one over under the ids of
 * the current run. A lookup goes by address: the page row gives the old page id, which finds the
 * raw cells, while observations, values and sources are found through the address. Observations
 * are renumbered first, and the map from old to new ids built there then redirects the values and
 * sources. The queries share one connection, opened on first need, and without a database file the
 * lookups come back empty.
 */
#include "scrape/kept_pages.hpp"

#include <map>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "scrape/dedup_merge.hpp"

namespace stimmwaage::scrape {
namespace {

namespace fs = std::filesystem;

// Null and every other type that is not text give an empty string, so callers can't tell a null
// from a stored empty text.
std::string text_of(const support::Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text != nullptr ? *text : std::string();
}

// A real number is cut towards zero, so 2.9 gives 2; null and text give 0.
std::int64_t integer_of(const support::Value& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
  return 0;
}

// Builds the select list from the field names. With the prefix "s.", observation_id becomes
// "s.observation_id AS observation_id", so a joined row can still be read by the bare field name.
std::string columns(const auto& fields, std::string_view prefix = "") {
  std::vector<std::string> named;
  for (const std::string_view field : fields) {
    named.push_back(prefix.empty() ? std::string(field) : fmt::format("{}{} AS {}", prefix, field, field));
  }
  return fmt::format("{}", fmt::join(named, ", "));
}

}  // namespace

PreviousPages::PreviousPages(fs::path database) : database_(std::move(database)) {}

// Read-write as the merge opens it: a read-only connection cannot read a database in
// write-ahead mode whose shared-memory file is gone.
support::Database* PreviousPages::open() {
  // Until a connection exists, each call looks for the file again; afterwards the same connection
  // is reused.
  if (!db_ && fs::exists(database_)) db_.emplace(database_);
  return db_ ? &*db_ : nullptr;
}

// The first answer is kept for the life of the object, including the false given when there is no
// database. Asking the schema first matters because SQLite rejects a query that names a missing
// table.
bool PreviousPages::has_sources() {
  if (!has_sources_) {
    support::Database* db = open();
    has_sources_ = db != nullptr &&
                   !db->query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'observation_sources'").empty();
  }
  return *has_sources_;
}

std::vector<std::string> PreviousPages::urls() {
  std::vector<std::string> found;
  support::Database* db = open();
  if (db == nullptr) return found;
  for (const support::Row& row : db->query("SELECT url FROM pages ORDER BY page_id")) {
    found.push_back(text_of(row[0]));
  }
  return found;
}

std::optional<KeptPage> PreviousPages::take(const std::string& url, std::int64_t page_id, std::int64_t next_id) {
  support::Database* db = open();
  if (db == nullptr) return std::nullopt;
  const std::vector<support::Row> page_rows =
      db->query(fmt::format("SELECT {} FROM pages WHERE url = ?", columns(PAGE_FIELDS)), {support::Value(url)});
  if (page_rows.empty()) return std::nullopt;
  const support::Row& row = page_rows.front();
  // Needed only to find the raw cells; everything returned carries the new page id.
  const std::int64_t old_id = integer_of(row["page_id"]);

  KeptPage kept;
  kept.page = {page_id, url, stored_page_kind(text_of(row["kind"])), text_of(row["title"]), text_of(row["fetched_at"]),
               text_of(row["raw_path"])};
  const std::string cells_sql = fmt::format(
      "SELECT {} FROM raw_table_cells WHERE page_id = ? ORDER BY table_index, row_index, col_index",
      columns(RAW_CELL_FIELDS));
  for (const support::Row& cell : db->query(cells_sql, {support::Value(old_id)})) {
    kept.raw_cells.push_back({page_id, integer_of(cell["table_index"]), integer_of(cell["row_index"]),
                              integer_of(cell["col_index"]), text_of(cell["cell_text"])});
  }

  // Observations belong to their page by address: archived ones keep the page id they had.
  std::map<std::int64_t, std::int64_t> new_ids;
  kept.records.next_id = next_id;
  const std::string observations_sql = fmt::format(
      "SELECT {} FROM poll_observations WHERE url = ? ORDER BY observation_id", columns(OBSERVATION_FIELDS));
  for (const support::Row& observation_row : db->query(observations_sql, {support::Value(url)})) {
    Observation observation = observation_from_row(observation_row);
    // The old id must be recorded before it is overwritten. With next_id 100, old observations 7
    // and 9 become 100 and 101, and the returned next_id is 102.
    new_ids[observation.observation_id] = kept.records.next_id;
    observation.observation_id = kept.records.next_id++;
    observation.page_id = page_id;
    kept.records.observations.push_back(std::move(observation));
  }
  const std::string values_sql = fmt::format(
      "SELECT {} FROM poll_values v JOIN poll_observations o ON o.observation_id = v.observation_id "
      "WHERE o.url = ? ORDER BY v.observation_id",
      columns(PARTY_VALUE_FIELDS, "v."));
  for (const support::Row& value_row : db->query(values_sql, {support::Value(url)})) {
    PartyValue value = value_from_row(value_row);
    // The join selects by the same address as the observations above, so each id is expected in
    // the map; at() throws on one that isn't, rather than inventing a number.
    value.observation_id = new_ids.at(value.observation_id);
    kept.records.values.push_back(std::move(value));
  }
  if (!has_sources()) return kept;
  // The raw cells keep their positions, so the kept sources still point at their rows.
  const std::string sources_sql = fmt::format(
      "SELECT {} FROM observation_sources s JOIN poll_observations o ON o.observation_id = s.observation_id "
      "WHERE o.url = ? ORDER BY s.observation_id",
      columns(OBSERVATION_SOURCE_FIELDS, "s."));
  for (const support::Row& source_row : db->query(sources_sql, {support::Value(url)})) {
    // Keeps null apart from 0, which integer_of alone would merge: 0 would read as a real index.
    const auto optional_integer = [&](std::string_view column) -> std::optional<std::int64_t> {
      if (std::holds_alternative<std::monostate>(source_row[column])) return std::nullopt;
      return integer_of(source_row[column]);
    };
    kept.sources.push_back({new_ids.at(integer_of(source_row["observation_id"])),
                            integer_of(source_row["archived"]) != 0, optional_integer("raw_table_index"),
                            optional_integer("raw_row_index")});
  }
  return kept;
}

}  // namespace stimmwaage::scrape
