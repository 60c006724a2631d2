#include "cache/official/official_result_row.hpp"

#include <cmath>
#include <limits>

namespace stimmwaage::cache {

support::Json official_result_row(const OfficialResultFields& fields) {
  support::Json row = support::Json::object();
  row["election_type"] = fields.election_type;
  row["jurisdiction"] = fields.jurisdiction;
  row["year"] = fields.year;
  row["year_label"] = fields.year_label;
  row["publication_date"] = fields.publication_date;
  row["date_precision"] = fields.date_precision;
  row["party"] = fields.party;
  row["party_original"] = fields.party_original;
  row["percent"] = fields.percent ? support::Json(*fields.percent) : support::Json(nullptr);
  row["seats"] = number_json(fields.seats);
  row["url"] = fields.url;
  row["source_title"] = fields.source_title;
  if (fields.source_detail) row["source_detail"] = true;
  return row;
}

int whole_member(const support::Json& record, std::string_view name) {
  if (!record.is_object()) return 0;
  const auto found = record.find(name);
  if (found == record.end()) return 0;
  if (found->is_number_integer()) {
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(value);
  }
  if (found->is_number_float()) {
    const double value = found->get<double>();
    if (std::trunc(value) != value || std::fabs(value) > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(value);
  }
  return 0;
}

bool is_detail_row(const support::Json& row) {
  if (!row.is_object()) return false;
  const auto found = row.find("source_detail");
  return found != row.end() && found->is_boolean() && found->get<bool>();
}

bool has_seats(const support::Json& row) {
  if (!row.is_object()) return false;
  const auto found = row.find("seats");
  return found != row.end() && found->is_number();
}

}  // namespace stimmwaage::cache
