#include "cache/export/coalition_records.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <variant>

#include "cache/export/site_data_queries.hpp"

namespace stimmwaage::cache {
CoalitionRecords::CoalitionRecords(support::Database& db)
    : rows_((db.exec("DROP TABLE IF EXISTS temp.export_coalition_observations"),
             db.exec(COALITION_OBSERVATIONS_TABLE), db.prepare(RANKED_COALITIONS_QUERY))),
      observations_query_(db.prepare(COALITION_OBSERVATIONS_QUERY)) {}

// The observations are held only while the records are written.
void CoalitionRecords::load_observations() {
  while (observations_query_.step()) {
    for (std::size_t i = 0; i < OBSERVATION_COLUMNS; ++i) {
      const support::ValueView value = observations_query_.column_view(static_cast<int>(i));
      Cell& cell = cells_.emplace_back();
      if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        cell.kind = Cell::Kind::integer;
        cell.integer = *integer;
      } else if (const auto* real = std::get_if<double>(&value)) {
        cell.kind = Cell::Kind::real;
        cell.real = *real;
      } else if (const auto* text = std::get_if<std::string_view>(&value)) {
        cell.kind = Cell::Kind::text;
        cell.offset = texts_.size();
        cell.size = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), UINT32_MAX));
        texts_.append(text->substr(0, cell.size));
      }
    }
  }
  loaded_ = true;
}

support::ValueView CoalitionRecords::view_of(const Cell& cell) const {
  switch (cell.kind) {
    case Cell::Kind::integer: return cell.integer;
    case Cell::Kind::real: return cell.real;
    case Cell::Kind::text: return std::string_view(texts_).substr(cell.offset, cell.size);
    case Cell::Kind::null: break;
  }
  return std::monostate{};
}

std::vector<std::string> CoalitionRecords::column_names() const {
  return {"observation_id", "election_type",    "jurisdiction", "publication_date",
          "institute",      "row_kind",         "url",          "coalition",
          "coalition_name", "coalition_label",  "party_count",  "percent_sum",
          "eligible_percent_sum", "seat_estimate", "parliament_seats_model", "majority"};
}

bool CoalitionRecords::next(std::vector<support::ValueView>& values) {
  if (!loaded_) load_observations();
  if (!rows_.step()) {
    std::vector<Cell>().swap(cells_);
    std::string().swap(texts_);
    return false;
  }
  const support::ValueView position = rows_.column_view(0);
  const auto* rank = std::get_if<std::int64_t>(&position);
  if (rank == nullptr || *rank < 1 || static_cast<std::size_t>(*rank) * OBSERVATION_COLUMNS > cells_.size()) {
    throw std::runtime_error("coalition record of an observation that was not ranked");
  }
  const std::size_t first = (static_cast<std::size_t>(*rank) - 1) * OBSERVATION_COLUMNS;
  values.resize(16);
  for (std::size_t i = 0; i < OBSERVATION_COLUMNS; ++i) values[i] = view_of(cells_[first + i]);
  values[7] = rows_.column_view(1);  // coalition
  values[8] = rows_.column_view(2);  // coalition_name
  // The label is the name, or the member list for a coalition without one.
  values[9] = std::holds_alternative<std::monostate>(values[8]) ? values[7] : values[8];
  for (int i = 3; i <= 8; ++i) values[static_cast<std::size_t>(i) + 7] = rows_.column_view(i);
  return true;
}

}  // namespace stimmwaage::cache
