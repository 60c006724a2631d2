#pragma once

#include <string>
#include <vector>

#include "cache/export/ranked_observations.hpp"
#include "cache/export/site_data_writer.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The records of "coalitions_named.json" in their order, as COALITIONS_QUERY gives them, without
// sorting the observations' columns along with millions of coalition rows: the dated poll and
// result observations are ranked once in a temporary table of the connection, the coalition
// rows are sorted by those ranks, and each record takes its observation's columns from memory.
// The sort then moves half the bytes, and no observation is looked up in the database again.
class CoalitionRecords final : public RecordSource {
 public:
  // Prepares everything on the connection, which must outlive the object; fails at once when
  // the database lacks a table or column.
  explicit CoalitionRecords(support::Database& db);

  std::vector<std::string> column_names() const override;
  bool next(std::vector<support::ValueView>& values) override;

 private:
  // observation_id, election_type, jurisdiction, publication_date, institute, row_kind, url
  static constexpr std::size_t OBSERVATION_COLUMNS = 7;

  support::Statement rows_;
  support::Statement observations_query_;
  RankedObservations observations_{OBSERVATION_COLUMNS};
};

}  // namespace stimmwaage::cache
