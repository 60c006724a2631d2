#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cache/official/official_number.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {

// What one official result row says. The site's "official_results.json" publishes the rows and
// the official results store keeps them; in memory they are these records, turned into JSON
// only where one of those files is written or read.
struct OfficialResultRow {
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
  bool source_detail = false;  // the row came from a detail page

  bool operator==(const OfficialResultRow&) const = default;
};

using OfficialResultRows = std::vector<OfficialResultRow>;

// The row with its members in their fixed order: election_type, jurisdiction, year,
// year_label, publication_date, date_precision, party, party_original, percent, seats, url,
// source_title and, on rows from a detail page only, source_detail (always true).
support::Json to_json(const OfficialResultRow& row);
support::Json to_json(const OfficialResultRows& rows);

// Rows read back from a file, leniently: a missing text, or one of another kind, reads as
// empty; the year as 0 unless it is a whole number; percent and seats as absent unless they
// are numbers (seats keep whole against real, 709 against 709.0); source_detail only as an
// explicit true. Entries that are no objects are left out, and anything but an array gives no
// rows.
OfficialResultRow official_result_row_from_json(const support::Json& json);
OfficialResultRows official_result_rows_from_json(const support::Json& json);

// A whole-number member of a record read back from a file; 0 when absent, null, fractional or
// not a number.
int whole_member(const support::Json& record, std::string_view name);

}  // namespace stimmwaage::cache
