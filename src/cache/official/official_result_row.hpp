#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/store/json_members.hpp"
#include "cache/official/official_number.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// What one official result row says. Rows travel as ordered JSON objects (see
// official_result_row) because they are written to the site's "official_results.json" and
// read back from it by the change check.
struct OfficialResultFields {
  std::string election_type;
  std::string jurisdiction;
  int year = 0;
  std::string year_label;
  std::string publication_date;
  std::string date_precision;  // "day" or "year"
  std::string party;
  std::string party_original;
  std::optional<double> percent;
  std::optional<OfficialNumber> seats;
  std::string url;
  std::string source_title;
  bool source_detail = false;
};

// The row with its members in their fixed order: election_type, jurisdiction, year,
// year_label, publication_date, date_precision, party, party_original, percent, seats, url,
// source_title and, on rows from a detail page only, source_detail (always true).
support::Json official_result_row(const OfficialResultFields& fields);

// Members read leniently, as records read back from a file may lack one (text members through
// text_member of json_members.hpp). A whole-number member; 0 when absent, null, fractional or
// not a number.
int whole_member(const support::Json& record, std::string_view name);
// Whether the row came from a detail page.
bool is_detail_row(const support::Json& row);
// Whether the row carries a seat count.
bool has_seats(const support::Json& row);

}  // namespace stimmwaage::cache
