#include "support/number_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace stimmwaage::support {
namespace {

// Shortest round-trip digits of a finite, non-negative value as to_chars writes them in
// scientific form: "d.ddde±XX". Returns the digits without the point and the exponent.
struct ScientificDigits {
  std::string digits;
  int exponent = 0;
};

ScientificDigits shortest_digits(double magnitude) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  ScientificDigits out;
  for (const char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.exponent);
  return out;
}

// Places the decimal point: the first digit stands for 10^exponent.
std::string positional(const ScientificDigits& scientific) {
  const std::string& digits = scientific.digits;
  const long point = static_cast<long>(scientific.exponent) + 1;  // digits before the point
  const long count = static_cast<long>(digits.size());
  if (point <= 0) return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  if (point >= count) return digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
  return digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
}

}  // namespace

std::string format_real(double value) {
  // Non-finite values have no decimal form; they are written as words so that they are
  // never mistaken for a missing value (JSON writes them as null instead).
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string sign = std::signbit(value) ? "-" : "";
  return sign + positional(shortest_digits(std::fabs(value)));
}

std::optional<double> parse_real(std::string_view text) {
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  // "nan" and "inf" are words, not numbers that a page or a file of ours would hold.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return value;
}

}  // namespace stimmwaage::support
