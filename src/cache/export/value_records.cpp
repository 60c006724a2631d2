/*
 * Streams value records one at a time by joining two queries in memory. Each row of the values
 * query brings a rank, a party and a percent, and the rank picks the observation whose columns
 * fill the front of the record.
 */
#include "cache/export/value_records.hpp"

#include "cache/export/site_data_queries.hpp"

namespace stimmwaage::cache {

const RankedValueQueries& LATEST_VALUE_QUERIES() {
  static const RankedValueQueries queries{LATEST_VALUE_OBSERVATIONS_TABLE, LATEST_VALUE_OBSERVATIONS_QUERY,
                                          LATEST_RANKED_VALUES_QUERY};
  return queries;
}

const RankedValueQueries& POLL_VALUE_QUERIES() {
  static const RankedValueQueries queries{POLL_VALUE_OBSERVATIONS_TABLE, POLL_VALUE_OBSERVATIONS_QUERY,
                                          POLL_RANKED_VALUES_QUERY};
  return queries;
}

// The comma operator runs the ranking before the values query is prepared, since SQLite resolves
// table names while preparing. As values_ is declared before observations_query_, the ranking also
// precedes the second prepare.
ValueRecords::ValueRecords(support::Database& db, const RankedValueQueries& queries)
    : values_((db.exec(queries.ranking), db.prepare(queries.values))),
      observations_query_(db.prepare(queries.observations)) {}

std::vector<std::string> ValueRecords::column_names() const {
  return {"observation_id",  "election_type", "jurisdiction", "page_kind",      "row_kind", "publication_date",
          "institute",       "client",        "sample_size",  "fieldwork_text", "fieldwork_start",
          "fieldwork_end",   "method",        "url",          "party",          "percent"};
}

// The observations are held only while the records are written.
bool ValueRecords::next(std::vector<support::ValueView>& values) {
  if (!observations_.loaded()) observations_.load(observations_query_);
  if (!values_.step()) {
    observations_.clear();
    return false;
  }
  // Fourteen observation columns plus party and percent give sixteen values, in the order of
  // column_names().
  values.resize(OBSERVATION_COLUMNS + 2);
  observations_.put(values_.column_view(0), values);
  values[OBSERVATION_COLUMNS] = values_.column_view(1);
  values[OBSERVATION_COLUMNS + 1] = values_.column_view(2);
  return true;
}

}  // namespace stimmwaage::cache
