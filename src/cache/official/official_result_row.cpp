/*
 * Converts official result rows to JSON and back. Writing gives a missing share or seat count as
 * null, so that both members are present in each object. Reading is lenient: a number or flag that
 * is absent or of the wrong kind falls back to an empty value instead of failing. Whole and real
 * seat numbers stay distinct in both directions, while shares come back as reals.
 */
#include "cache/official/official_result_row.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "cache/store/json_members.hpp"

namespace stimmwaage::cache {

using support::Json;

Json to_json(const OfficialResultRow& row) {
  Json json = Json::object();
  json["election_type"] = row.election_type;
  json["jurisdiction"] = row.jurisdiction;
  json["year"] = row.year;
  json["year_label"] = row.year_label;
  json["publication_date"] = row.publication_date;
  json["date_precision"] = row.date_precision;
  json["party"] = row.party;
  json["party_original"] = row.party_original;
  json["percent"] = row.percent ? Json(*row.percent) : Json(nullptr);
  json["seats"] = number_json(row.seats);
  json["url"] = row.url;
  json["source_title"] = row.source_title;
  // Written only when set; reading takes its absence as false, so either value survives the round
  // trip.
  if (row.source_detail) json["source_detail"] = true;
  return json;
}

Json to_json(const OfficialResultRows& rows) {
  Json json = Json::array();
  for (const OfficialResultRow& row : rows) json.push_back(to_json(row));
  return json;
}

namespace {

std::optional<OfficialNumber> number_member(const Json& json, const char* name) {
  const auto found = json.find(name);
  if (found == json.end() || !found->is_number()) return std::nullopt;
  if (found->is_number_float()) return found->get<double>();
  // Such a number does not fit std::int64_t and is kept as a real, at the cost of exact digits.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
    return static_cast<double>(found->get<std::uint64_t>());
  }
  return found->get<std::int64_t>();
}

}  // namespace

OfficialResultRow official_result_row_from_json(const Json& json) {
  OfficialResultRow row;
  if (!json.is_object()) return row;
  row.election_type = text_member(json, "election_type");
  row.jurisdiction = text_member(json, "jurisdiction");
  row.year = whole_member(json, "year");
  row.year_label = text_member(json, "year_label");
  row.publication_date = text_member(json, "publication_date");
  row.date_precision = text_member(json, "date_precision");
  row.party = text_member(json, "party");
  row.party_original = text_member(json, "party_original");
  row.percent = as_real(number_member(json, "percent"));
  row.seats = number_member(json, "seats");
  row.url = text_member(json, "url");
  row.source_title = text_member(json, "source_title");
  const auto detail = json.find("source_detail");
  row.source_detail = detail != json.end() && detail->is_boolean() && detail->get<bool>();
  return row;
}

OfficialResultRows official_result_rows_from_json(const Json& json) {
  OfficialResultRows rows;
  if (!json.is_array()) return rows;
  rows.reserve(json.size());
  for (const Json& entry : json) {
    // Entries that are not objects are dropped, so the result can be shorter than the array.
    if (entry.is_object()) rows.push_back(official_result_row_from_json(entry));
  }
  return rows;
}

// Gives 0 alike for a missing, fractional, out-of-range or non-numeric value, so a caller cannot
// tell these from a stored 0.
int whole_member(const Json& record, std::string_view name) {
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
    // 2021.0 gives 2021 and 2021.5 gives 0. NaN differs from itself and so gives 0 too, and the
    // bound keeps the cast within int.
    if (std::trunc(value) != value || std::fabs(value) > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(value);
  }
  return 0;
}

}  // namespace stimmwaage::cache
