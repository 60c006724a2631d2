#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "support/json_text.hpp"

namespace stimmwaage::cache {

// A number read from an official result cell: whole where the cell is a plain count, real
// where it holds a decimal comma or is a share.
using OfficialNumber = std::variant<std::int64_t, double>;

// Reads a cell in the German manner ("1.234,5" is 1234.5, "41,5" is 41.5); dashes, empty
// cells and anything else that is not a number give no value. A percent cell without a
// decimal comma ("5", "34.5") is read as the share it writes; above 100 it cannot be one
// and gives no value. A count cell without a comma is cut to a whole number toward zero.
std::optional<OfficialNumber> parse_official_number(std::string_view text, bool percent);

// The number as JSON: an integer stays an integer, a real stays a real (709 against 709.0).
support::Json number_json(const std::optional<OfficialNumber>& number);

// The number as a real, for shares.
std::optional<double> as_real(const std::optional<OfficialNumber>& number);

}  // namespace stimmwaage::cache
