#include "scrape/decimal_rounding.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace stimmwaage::scrape {

double round_decimal(double value, int places) {
  if (!std::isfinite(value)) {
    return value;
  }
  // Most sums are already the double nearest to a short decimal: then that decimal is the
  // correctly rounded one and the value stays. Scaling is exact enough only for moderate sizes.
  constexpr std::array<double, 7> SCALES = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
  if (std::fabs(value) < 1e9 && places >= 0 && places < static_cast<int>(SCALES.size())) {
    const double scale = SCALES[static_cast<std::size_t>(places)];
    const double scaled = value * scale;
    const double nearest = std::nearbyint(scaled);
    if (nearest / scale == value) {
      return value;
    }
    // The product is off the exact one by at most half a unit in its last place. Unless that
    // could carry it across a half, the exact value rounds to the same whole number, and the
    // quotient of two exact integers is the double nearest their decimal, as reading the
    // digits back gives. This spares the digits for nearly every sum.
    const double from_half = 0.5 - std::fabs(scaled - nearest);
    if (from_half > std::fabs(scaled) * 0x1p-50) {
      return nearest / scale;
    }
  }
  // Fixed notation of the largest double needs 309 digits before the point.
  std::array<char, 400> digits{};
  const auto written =
      std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, places);
  if (written.ec != std::errc{}) {
    throw std::runtime_error("cannot round the number to decimal places");
  }
  double rounded = 0.0;
  const auto read = std::from_chars(digits.data(), written.ptr, rounded);
  if (read.ec != std::errc{}) {
    throw std::runtime_error("cannot read back the rounded number");
  }
  return rounded;
}

}  // namespace stimmwaage::scrape
