/*
 * Builds a lookup that leads from an election type, a jurisdiction and a year to the date of the
 * election result stored for them. One query delivers the distinct dates in ascending order, and
 * the year in each key is cut from the date text.
 */
#include "cache/official/election_dates.hpp"

#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

#include "support/number_text.hpp"

namespace stimmwaage::cache {
namespace {

// Null and other values that are not text become empty; for a date this makes year_of throw.
std::string text_of(const support::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

int year_of(const std::string& date) {
  // "2021-09-26" gives 2021, while "26.09.2021" fails because its first four characters are
  // "26.0". A text shorter than four characters fails too, so parse_integer only sees four digits.
  const std::string_view head = std::string_view(date).substr(0, 4);
  const bool digits = head.size() == 4 && head.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digits) throw std::runtime_error(fmt::format("election result date without a year: \"{}\"", date));
  return static_cast<int>(*support::parse_integer(head));
}

}  // namespace

ElectionDateLookup election_date_lookup(support::Database& connection) {
  ElectionDateLookup lookup;
  const auto found = connection.query(
      "SELECT DISTINCT election_type, jurisdiction, publication_date FROM poll_observations "
      "WHERE row_kind = 'election_result' AND publication_date IS NOT NULL "
      "ORDER BY election_type, jurisdiction, publication_date");
  for (const support::Row& row : found) {
    const std::string date = text_of(row[2]);
    // Dates sort as text, so the first met of a year is its earliest.
    lookup.emplace(ElectionDateKey{text_of(row[0]), text_of(row[1]), year_of(date)}, date);
  }
  return lookup;
}

}  // namespace stimmwaage::cache
