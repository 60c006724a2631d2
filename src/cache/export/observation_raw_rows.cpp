/*
 * Gathers the cell texts of each observation's table row in one map and turns that map into a JSON
 * object. If the database has the table observation_sources, recorded rows come from a query and
 * the stored pages are asked only for the unrecorded ones. Otherwise the stored pages are asked
 * for all of them.
 */
#include "cache/export/observation_raw_rows.hpp"

#include <string>
#include <variant>

#include "cache/export/site_data_queries.hpp"
#include "cache/export/stored_page_raw_rows.hpp"

namespace stimmwaage::cache {

namespace {

bool records_sources(support::Database& db) {
  return !db.query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'observation_sources'").empty();
}

void add_recorded_rows(support::Database& db, RawRowMap& rows) {
  support::Statement statement = db.prepare(RECORDED_RAW_ROWS_QUERY);
  std::vector<std::string>* row = nullptr;
  std::int64_t current = 0;
  while (statement.step()) {
    const support::ValueView id = statement.column_view(0);
    const support::ValueView cell = statement.column_view(1);
    const std::int64_t observation_id = std::get<std::int64_t>(id);
    // The null test matters for the first row, since an id of 0 would equal the initial current.
    if (row == nullptr || observation_id != current) {
      current = observation_id;
      row = &rows[observation_id];
    }
    // A cell that is not text is skipped, but its observation already has an entry, which may stay
    // empty.
    if (const auto* text = std::get_if<std::string_view>(&cell)) row->emplace_back(*text);
  }
}

}  // namespace

support::Json build_observation_raw_rows(const RuntimePaths& paths, support::Database& db) {
  RawRowMap rows;
  if (records_sources(db)) {
    add_recorded_rows(db, rows);
    add_rows_from_stored_pages(paths, db, UNRECORDED_ROW_OBSERVATIONS_QUERY, rows);
  } else {
    add_rows_from_stored_pages(paths, db, ROW_OBSERVATIONS_QUERY, rows);
  }
  support::Json out = support::Json::object();
  for (auto& [id, cells] : rows) out[std::to_string(id)] = std::move(cells);
  return out;
}

}  // namespace stimmwaage::cache
