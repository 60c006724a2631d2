/*
 * Lays records out as rows of cells that are matched to columns by position alone. Each list must
 * keep the order of its field array in records.hpp; two swapped members of the same type would
 * still compile and end up under each other's column.
 */
#include "scrape/record_cells.hpp"

namespace stimmwaage::scrape {

std::vector<support::Value> page_cells(const Page& page) {
  return {page.page_id, page.url, std::string(page_kind_name(page.kind)), page.title, page.fetched_at, page.raw_path};
}

// Twenty cells, one for each name in OBSERVATION_FIELDS; an absent member stays distinct from an
// empty text.
std::vector<support::Value> observation_cells(const Observation& o) {
  return {o.observation_id,
          o.page_id,
          o.table_index,
          o.row_index,
          o.url,
          std::string(page_kind_name(o.page_kind)),
          o.election_type,
          o.jurisdiction,
          o.section,
          std::string(row_kind_name(o.row_kind)),
          optional_value(o.institute),
          optional_value(o.client),
          optional_value(o.publication_date),
          optional_value(o.fieldwork_text),
          optional_value(o.fieldwork_start),
          optional_value(o.fieldwork_end),
          optional_value(o.method),
          optional_value(o.sample_size),
          optional_value(o.undecided_percent),
          o.raw_meta_json};
}

// The seat model is copied out of its view into a string of its own.
std::vector<support::Value> coalition_cells(const CoalitionRow& row) {
  return {row.observation_id,       row.coalition,    optional_value(row.coalition_name),
          row.party_count,          row.percent_sum,  row.eligible_percent_sum,
          row.seat_estimate,        row.parliament_seats_model,
          row.majority,             std::string(row.seat_model)};
}

}  // namespace stimmwaage::scrape
