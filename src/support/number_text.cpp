#include "support/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace stimmwaage::support {
namespace {

// Room for the longest positional form: the smallest subnormal has 323 zeros after the point
// before its digit, the largest double has 309 digits before it.
constexpr std::size_t POSITIONAL_CAPACITY = REAL_TEXT_CAPACITY;

// Shortest round-trip digits of a finite, non-negative value, taken from to_chars' scientific
// form "d.ddde±XX": the digits without the point, and the power of ten of the first digit.
struct ScientificDigits {
  char digits[24];
  std::size_t count = 0;
  int exponent = 0;
};

ScientificDigits shortest_digits(double magnitude) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = text.find('e');
  ScientificDigits out;
  for (const char c : text.substr(0, e)) {
    if (c != '.') out.digits[out.count++] = c;
  }
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), out.exponent);
  return out;
}

// Writes the digits with the decimal point in its place, padding with zeros as needed, into
// a buffer of POSITIONAL_CAPACITY characters; returns the end of the text.
char* positional(bool negative, const ScientificDigits& scientific, char* buffer) {
  char* out = buffer;
  if (negative) *out++ = '-';
  const long point = static_cast<long>(scientific.exponent) + 1;  // digits before the point
  const long count = static_cast<long>(scientific.count);
  const char* digits = scientific.digits;
  if (point <= 0) {
    *out++ = '0';
    *out++ = '.';
    for (long i = 0; i < -point; ++i) *out++ = '0';
    for (long i = 0; i < count; ++i) *out++ = digits[i];
  } else if (point >= count) {
    for (long i = 0; i < count; ++i) *out++ = digits[i];
    for (long i = count; i < point; ++i) *out++ = '0';
    *out++ = '.';
    *out++ = '0';
  } else {
    for (long i = 0; i < point; ++i) *out++ = digits[i];
    *out++ = '.';
    for (long i = point; i < count; ++i) *out++ = digits[i];
  }
  return out;
}

// Most values of our tables are short decimals: shares with one decimal, sums rounded to three.
// When a value is the double nearest to k / 10^6 for a whole k below 10^15, the digits of k
// without their trailing zeros are its shortest round-trip form (two different decimals of at
// most 15 significant digits lie further apart than two neighbouring doubles), so they are
// written straight from k. Returns the end of the text, or nullptr for any other value.
char* short_decimal(double value, char* buffer) {
  constexpr double SCALE = 1e6;
  constexpr int SCALE_DIGITS = 6;
  if (!(std::fabs(value) < 1e9) || value == 0.0) return nullptr;
  const double scaled = std::nearbyint(value * SCALE);
  if (scaled / SCALE != value) return nullptr;
  auto units = static_cast<std::int64_t>(scaled);
  char* out = buffer;
  if (units < 0) {
    *out++ = '-';
    units = -units;
  }
  out = std::to_chars(out, out + 24, units / 1000000).ptr;
  *out++ = '.';
  std::int64_t fraction = units % 1000000;
  if (fraction == 0) {
    *out++ = '0';
    return out;
  }
  int digits = SCALE_DIGITS;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  char* const end = out + digits;
  for (char* at = end; at > out; fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
  return end;
}

}  // namespace

std::string format_real(double value) {
  char buffer[POSITIONAL_CAPACITY];
  return std::string(buffer, write_real_text(buffer, value));
}

void append_real_text(std::string& out, double value) {
  char buffer[POSITIONAL_CAPACITY];
  out.append(buffer, write_real_text(buffer, value));
}

char* write_real_text(char* out, double value) {
  // Non-finite values have no decimal form; they are written as words so that they are
  // never mistaken for a missing value (JSON writes them as null instead).
  if (std::isnan(value)) return std::copy_n("nan", 3, out);
  if (std::isinf(value)) return value < 0 ? std::copy_n("-inf", 4, out) : std::copy_n("inf", 3, out);
  if (char* end = short_decimal(value, out)) return end;
  return positional(std::signbit(value), shortest_digits(std::fabs(value)), out);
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
