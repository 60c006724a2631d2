/*
 * Streams the coalition records row by row, joining each coalition with its observation's columns
 * held in memory. The constructor fills the temporary table and prepares both queries. The first
 * call of next loads the observations, each call then gives one record, and the call that finds no
 * further row frees them.
 */
#include "cache/export/coalition_records.hpp"

#include <variant>

#include "cache/export/site_data_queries.hpp"

namespace stimmwaage::cache {

// The comma expressions run in order: the table must exist before the query that reads it is
// prepared. The drop first allows a second object on the same connection.
CoalitionRecords::CoalitionRecords(support::Database& db)
    : rows_((db.exec("DROP TABLE IF EXISTS temp.export_coalition_observations"),
             db.exec(COALITION_OBSERVATIONS_TABLE), db.prepare(RANKED_COALITIONS_QUERY))),
      observations_query_(db.prepare(COALITION_OBSERVATIONS_QUERY)) {}

std::vector<std::string> CoalitionRecords::column_names() const {
  return {"observation_id", "election_type",    "jurisdiction", "publication_date",
          "institute",      "row_kind",         "url",          "coalition",
          "coalition_name", "coalition_label",  "party_count",  "percent_sum",
          "eligible_percent_sum", "seat_estimate", "parliament_seats_model", "majority"};
}

// The observations are held only while the records are written.
bool CoalitionRecords::next(std::vector<support::ValueView>& values) {
  if (!observations_.loaded()) observations_.load(observations_query_);
  if (!rows_.step()) {
    observations_.clear();
    return false;
  }
  values.resize(16);
  // Fills the first seven values from the observation that the row's first column names.
  observations_.put(rows_.column_view(0), values);
  values[7] = rows_.column_view(1);  // coalition
  values[8] = rows_.column_view(2);  // coalition_name
  // The label is the name, or the member list for a coalition without one.
  values[9] = std::holds_alternative<std::monostate>(values[8]) ? values[7] : values[8];
  // Row columns 3 to 8 become values 10 to 15, "party_count" to "majority".
  for (int i = 3; i <= 8; ++i) values[static_cast<std::size_t>(i) + 7] = rows_.column_view(i);
  return true;
}

}  // namespace stimmwaage::cache
