/*
 * Finds the latest poll for each election type, jurisdiction and coalition name. The constructor
 * indexes the observations by id; add() then joins each coalition row to its observation and
 * replaces the group's entry unless the new row is older. table() sorts the remaining entries and
 * writes the coalition cells followed by columns from the observation. The free functions run
 * these steps in that order for a source or a list.
 */
#include "scrape/latest_common_coalitions.hpp"

#include <algorithm>
#include <optional>

#include "scrape/record_cells.hpp"

namespace stimmwaage::scrape {
namespace {

using support::Table;
using support::Value;

// Dated rows in ascending date order first, then the undated ones.
bool date_before(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) {
    return a.has_value() && !b.has_value();
  }
  return *a < *b;
}

}  // namespace

LatestCommonCoalitions::LatestCommonCoalitions(const std::vector<Observation>& observations)
    : observations_(observations) {
  // The index points into the caller's vector, which must therefore not be changed while this
  // object is in use. When an id occurs twice, the first observation is kept.
  for (const Observation& observation : observations) {
    by_id_.try_emplace(observation.observation_id, &observation);
  }
}

void LatestCommonCoalitions::add(const CoalitionRow& row) {
  // Counted before any row is skipped, so the position is the row's place in the whole input.
  const std::size_t at = position_++;
  if (!row.coalition_name) return;
  // Set before the poll test: named rows that match no poll still lead to a table with columns,
  // though without rows.
  any_named_ = true;
  auto found = by_id_.find(row.observation_id);
  if (found == by_id_.end() || found->second->row_kind != RowKind::poll) return;
  const Observation& o = *found->second;
  const auto entry = latest_.find(KeyView(o.election_type, o.jurisdiction, *row.coalition_name));
  if (entry == latest_.end()) {
    // The key views the strings of the group's first observation, even after a later one replaces
    // the entry. That works because the observations outlive the map.
    latest_.try_emplace({o.election_type, o.jurisdiction, *row.coalition_name}, Latest{row, &o, at});
  } else if (!date_before(o.publication_date, entry->second.observation->publication_date)) {
    // A later row of the same date sorts after the earlier one, so it is the later one that stays.
    entry->second = Latest{row, &o, at};
  }
}

Table LatestCommonCoalitions::table() const {
  if (!any_named_ || observations_.empty()) {
    return {};
  }
  std::vector<const Latest*> kept;
  for (const auto& [key, entry] : latest_) kept.push_back(&entry);
  // Positions are unique, so they settle every tie and the unstable std::sort still gives one
  // fixed order.
  std::sort(kept.begin(), kept.end(), [](const Latest* a, const Latest* b) {
    const Observation& x = *a->observation;
    const Observation& y = *b->observation;
    if (x.election_type != y.election_type) return x.election_type < y.election_type;
    if (x.jurisdiction != y.jurisdiction) return x.jurisdiction < y.jurisdiction;
    if (date_before(x.publication_date, y.publication_date)) return true;
    if (date_before(y.publication_date, x.publication_date)) return false;
    return a->position < b->position;
  });

  Table table{column_names(COALITION_ROW_FIELDS), {}};
  // These names must stay in the same order as the cells inserted for each row below.
  for (std::string_view column :
       {"election_type", "jurisdiction", "page_kind", "row_kind", "publication_date", "institute"}) {
    table.columns.emplace_back(column);
  }
  for (const Latest* entry : kept) {
    std::vector<Value> cells = coalition_cells(entry->row);
    const Observation& o = *entry->observation;
    cells.insert(cells.end(), {o.election_type, o.jurisdiction, std::string(page_kind_name(o.page_kind)),
                               std::string(row_kind_name(o.row_kind)),
                               optional_value(o.publication_date), optional_value(o.institute)});
    table.rows.push_back(std::move(cells));
  }
  return table;
}

Table latest_common_coalitions(const std::vector<Observation>& observations, const CoalitionSource& coalitions) {
  LatestCommonCoalitions latest(observations);
  coalitions.for_each([&latest](const CoalitionRow& row) { latest.add(row); });
  return latest.table();
}

Table latest_common_coalitions(const std::vector<Observation>& observations,
                               const std::vector<CoalitionRow>& coalitions) {
  return latest_common_coalitions(observations, CoalitionList(coalitions));
}

}  // namespace stimmwaage::scrape
