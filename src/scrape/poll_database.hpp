#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "scrape/coalition_source.hpp"
#include "scrape/records.hpp"

namespace stimmwaage::scrape {

inline constexpr std::string_view DB_FILE_NAME = "stimmwaage.sqlite";

// Rebuilds the poll database from one scrape run's records: five tables, three indexes and
// two views, in write-ahead journal mode. The new file is built beside the old one and only
// takes its place once it is complete and closed, so a failed write (a duplicate url or
// observation id ends it with SQLite's error) leaves the previous database as it was.
// A later party value for the same observation and party replaces the earlier one.
// The coalition rows are inserted as the source hands them out. The table observation_sources
// holds where each observation was read from (observation_id, archived as 0 or 1,
// raw_table_index and raw_row_index as the raw cells count them, NULL when it has no row); an
// observation without an entry has an unknown source.
void write_sqlite(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                  const std::vector<Observation>& observations,
                  const std::vector<PartyValue>& party_values, const CoalitionSource& coalition_rows,
                  const std::vector<ObservationSource>& sources, const std::filesystem::path& db_path);
// Without the observation sources, as the databases of earlier versions are (for tests and
// benchmarks that stand for them).
void write_sqlite(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                  const std::vector<Observation>& observations,
                  const std::vector<PartyValue>& party_values, const CoalitionSource& coalition_rows,
                  const std::filesystem::path& db_path);
void write_sqlite(const std::vector<Page>& pages, const std::vector<RawCell>& raw_cells,
                  const std::vector<Observation>& observations,
                  const std::vector<PartyValue>& party_values,
                  const std::vector<CoalitionRow>& coalition_rows,
                  const std::filesystem::path& db_path);

}  // namespace stimmwaage::scrape
