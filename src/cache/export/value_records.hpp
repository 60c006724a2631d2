#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cache/export/ranked_observations.hpp"
#include "cache/export/site_data_writer.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {

// The queries of one value file in two steps: the ranking of its observations into a temporary
// table, their columns in rank order, and the values as (rank, party, percent) in rank order.
struct RankedValueQueries {
  std::string_view ranking;
  std::string_view observations;
  std::string_view values;
};

// "latest_values.json" (LATEST_VALUES_QUERY) and "poll_values.json" (POLL_VALUES_QUERY).
const RankedValueQueries& LATEST_VALUE_QUERIES();
const RankedValueQueries& POLL_VALUE_QUERIES();

// The records of a value file in the order of its query, without sorting half a million rows of
// sixteen columns: the observations are ranked once, the values are read through their primary
// key in rank order, and each record takes its observation's columns from memory.
class ValueRecords final : public RecordSource {
 public:
  // Ranks the observations on the connection, which must outlive the object; fails at once when
  // the database lacks a table or column.
  ValueRecords(support::Database& db, const RankedValueQueries& queries);

  std::vector<std::string> column_names() const override;
  bool next(std::vector<support::ValueView>& values) override;

 private:
  // observation_id, election_type, jurisdiction, page_kind, row_kind, publication_date,
  // institute, client, sample_size, fieldwork_text, fieldwork_start, fieldwork_end, method, url
  static constexpr std::size_t OBSERVATION_COLUMNS = 14;

  support::Statement values_;
  support::Statement observations_query_;
  RankedObservations observations_{OBSERVATION_COLUMNS};
};

}  // namespace stimmwaage::cache
