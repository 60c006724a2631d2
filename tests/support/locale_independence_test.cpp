#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "support/csv.hpp"
#include "support/json_text.hpp"
#include "support/number_text.hpp"

namespace stimmwaage::support {
namespace {

// Runs each test under a German locale (decimal comma, thousands dot) in both the C and the
// C++ library, and restores the previous locales afterwards.
class GermanLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_c_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
      if (std::getenv("STIMMWAAGE_ALLOW_MISSING_LOCALE")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
      FAIL() << "locale de_DE.UTF-8 is not installed (scripts/install-deps.sh generates it)";
    }
    previous_cpp_ = std::locale::global(std::locale("de_DE.UTF-8"));
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  }
  void TearDown() override {
    std::locale::global(previous_cpp_);
    std::setlocale(LC_ALL, previous_c_.c_str());
  }

 private:
  std::string previous_c_;
  std::locale previous_cpp_;
};

TEST_F(GermanLocale, NumberTextIsUnchanged) {
  EXPECT_EQ(format_real(4.9), "4.9");
  EXPECT_EQ(format_real(1234567.25), "1234567.25");
  EXPECT_EQ(format_real(0.00001), "0.00001");
  EXPECT_EQ(parse_real("33.5"), 33.5);
  EXPECT_FALSE(parse_real("33,5").has_value());
  EXPECT_EQ(parse_integer("1203"), 1203);
  EXPECT_FALSE(parse_integer("1.203").has_value());
}

TEST_F(GermanLocale, JsonTextIsUnchanged) {
  const Json value = Json{{"percent", 30.5}, {"sample_size", 1203}, {"whole", 100000.0}};
  EXPECT_EQ(json_compact(value), "{\"percent\":30.5,\"sample_size\":1203,\"whole\":100000.0}");
  EXPECT_EQ(json_spaced(value, true), "{\"percent\": 30.5, \"sample_size\": 1203, \"whole\": 100000.0}");
  EXPECT_EQ(json_indented(value, "\n"), "{\n  \"percent\": 30.5,\n  \"sample_size\": 1203,\n  \"whole\": 100000.0\n}");
  const auto parsed = parse_json("{\"percent\": 30.5, \"tiny\": 1e-5}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["percent"].get<double>(), 30.5);
  EXPECT_EQ((*parsed)["tiny"].get<double>(), 0.00001);
}

TEST_F(GermanLocale, CsvTextIsUnchanged) {
  const Table table{{"sample_size", "percent"}, {{std::int64_t{1203}, 30.5}, {Value{}, 4.0}}};
  EXPECT_EQ(csv_text(table, "\n"), "sample_size,percent\n1203.0,30.5\n,4.0\n");
}

}  // namespace
}  // namespace stimmwaage::support
