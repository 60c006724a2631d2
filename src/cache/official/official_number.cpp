/*
 * Reads the numbers of result cells and hands them on as JSON or as reals. A cell is first
 * stripped of signs that are not part of the number. A comma then sends it down the German route,
 * which gives a real, while a cell without one must match a plain number in full. Only this second
 * route tells counts from shares and applies the upper limit for shares.
 */
#include "cache/official/official_number.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "cache/official/official_party.hpp"
#include "cache/official/official_text.hpp"
#include "scrape/text_parsing.hpp"
#include "support/number_text.hpp"
#include "support/patterns.hpp"
#include "support/unicode_space.hpp"

namespace stimmwaage::cache {
namespace {

using support::Pattern;

// A share above this cannot be one; a cell that reads so is not taken as a share.
constexpr double LARGEST_SHARE = 100.0;

const Pattern& plain_number() {
  static const Pattern pattern(R"(-?[0-9]+(?:\.[0-9]+)?)");
  return pattern;
}

// Both the minus sign and the en dash become "-", so a dash standing alone for no value is found
// by one comparison, and "41,5 %*" comes out as "41,5".
std::string bare_cell(std::string_view text) {
  std::string cell(text);
  scrape::replace_every(cell, "\u00A0", " ");
  cell = remove_superscript_digits(remove_white_space(cell));
  scrape::replace_every(cell, "*", "");
  scrape::replace_every(cell, "%", "");
  scrape::replace_every(cell, "\u2212", "-");
  scrape::replace_every(cell, "\u2013", "-");
  return std::string(support::trim_unicode_space(cell));
}

// "1.234,5": the dots group thousands, the comma is the decimal sign.
std::optional<OfficialNumber> german_decimal(std::string cell) {
  scrape::replace_every(cell, ".", "");
  scrape::replace_every(cell, ",", ".");
  std::string_view number = cell;
  if (number.starts_with('+')) number.remove_prefix(1);
  const auto value = support::parse_real(number);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<OfficialNumber> whole_count(double value) {
  const double whole = std::trunc(value);
  // 2^63 is the first double past the largest std::int64_t, and converting such a value is
  // undefined. The negated comparison turns away NaN as well.
  if (!(std::fabs(whole) < 0x1p63)) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::optional<OfficialNumber> parse_official_number(std::string_view text, bool percent) {
  const std::string cell = bare_cell(text);
  if (cell.empty() || cell == "-") return std::nullopt;
  if (cell.find(',') != std::string::npos) return german_decimal(cell);
  if (!plain_number().full_match(cell)) return std::nullopt;
  const auto value = support::parse_real(cell);
  if (!value) return std::nullopt;
  if (!percent) return whole_count(*value);
  if (*value > LARGEST_SHARE) return std::nullopt;
  return *value;
}

support::Json number_json(const std::optional<OfficialNumber>& number) {
  if (!number) return nullptr;
  return std::visit([](auto value) { return support::Json(value); }, *number);
}

std::optional<double> as_real(const std::optional<OfficialNumber>& number) {
  if (!number) return std::nullopt;
  return std::visit([](auto value) { return static_cast<double>(value); }, *number);
}

}  // namespace stimmwaage::cache
