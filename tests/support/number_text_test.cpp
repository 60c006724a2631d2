#include "support/number_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

TEST(FormatReal, WritesShortestPlainDecimalWithPointZeroForWholeNumbers) {
  const std::pair<double, const char*> cases[] = {
      {30.0, "30.0"},
      {4.9, "4.9"},
      {100000.0, "100000.0"},
      {0.00001, "0.00001"},
      {-2.5, "-2.5"},
      {1e22, "10000000000000000000000.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {12.25, "12.25"},
      {1234.5678, "1234.5678"},
      {1.5e-7, "0.00000015"},
      {123456789012.0, "123456789012.0"},
      {950.0, "950.0"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(format_real(value), expected) << expected;
}

TEST(FormatReal, ExtremeMagnitudesStayPositional) {
  const std::string largest = format_real(std::numeric_limits<double>::max());
  EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
  EXPECT_EQ(largest.size(), 309u + 2u);
  EXPECT_EQ(largest.substr(largest.size() - 2), ".0");

  const std::string tiniest = format_real(std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(tiniest, "0." + std::string(323, '0') + "5");
}

TEST(FormatReal, NonFiniteValuesAreWords) {
  EXPECT_EQ(format_real(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(format_real(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(format_real(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(FormatReal, ReadsBackToTheSameDouble) {
  std::mt19937_64 random(42);
  for (int i = 0; i < 20000; ++i) {
    const auto bits = random();
    double value;
    static_assert(sizeof value == sizeof bits);
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = format_real(value);
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    const auto back = parse_real(text);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << text;
  }
}

// Shares and rounded sums: a decimal of at most 15 significant digits is written as exactly
// those digits, whatever its size and number of places.
TEST(FormatReal, WritesShortDecimalsAsTheirOwnDigits) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> units(-999'999'999'999'999, 999'999'999'999'999);
  const double scales[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e9};
  for (int i = 0; i < 50000; ++i) {
    const std::int64_t k = units(random) / (std::int64_t{1} << (random() % 50));
    const std::size_t places = random() % std::size(scales);
    if (k == 0) continue;
    std::string digits = std::to_string(k < 0 ? -k : k);
    const std::size_t point_digits = places == 8 ? 9 : places;
    if (digits.size() <= point_digits) digits.insert(0, point_digits - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - point_digits);
    std::string fraction = digits.substr(digits.size() - point_digits);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const std::string expected = (k < 0 ? "-" : "") + whole + "." + (fraction.empty() ? "0" : fraction);
    const double value = static_cast<double>(k) / scales[places];
    ASSERT_EQ(format_real(value), expected) << k << " / " << scales[places];
    std::string appended = "x";
    append_real_text(appended, value);
    ASSERT_EQ(std::string_view(appended).substr(1), expected);
  }
}

TEST(ParseReal, ReadsWholeTextOnly) {
  EXPECT_EQ(parse_real("33.5"), 33.5);
  EXPECT_EQ(parse_real("-2"), -2.0);
  EXPECT_EQ(parse_real("1e3"), 1000.0);
  EXPECT_EQ(parse_real(".5"), 0.5);
  for (const char* bad : {"", " 1", "1 ", "33,5", "1.5x", "+1", "abc", "nan", "inf", "1e400", "--1", "0x10"}) {
    EXPECT_FALSE(parse_real(bad).has_value()) << bad;
  }
}

TEST(ParseInteger, ReadsWholeTextAndRejectsOverflow) {
  EXPECT_EQ(parse_integer("950"), 950);
  EXPECT_EQ(parse_integer("-17"), -17);
  EXPECT_EQ(parse_integer("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  for (const char* bad : {"", "9223372036854775808", "12.0", "1e3", " 5", "5 ", "+5", "x"}) {
    EXPECT_FALSE(parse_integer(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace stimmwaage::support
