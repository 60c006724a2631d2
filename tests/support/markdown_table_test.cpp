#include "support/markdown_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace stimmwaage::support {
namespace {

TEST(MarkdownTable, PadsEachColumnToItsWidestText) {
  EXPECT_EQ(markdown_table({{"party", "rows"}, {{std::string("GRUENE"), std::int64_t{9}},
                                                {std::string("AfD"), std::int64_t{12}}}}),
            "| party  | rows |\n| ------ | ---- |\n| GRUENE | 9    |\n| AfD    | 12   |");
  EXPECT_EQ(markdown_table({{"party"}, {{std::string("CDU/CSU")}}}),
            "| party   |\n| ------- |\n| CDU/CSU |");
  // Widths count characters, missing values are empty and reals read as in the CSV files.
  EXPECT_EQ(markdown_table({{"Land", "x"}, {{std::string("Thüringen"), 4.0}, {std::monostate{}, 0.25}}}),
            "| Land      | x    |\n| --------- | ---- |\n| Thüringen | 4.0  |\n|           | 0.25 |");
  EXPECT_EQ(markdown_table({{"party"}, {}}), "_No rows._");
  EXPECT_EQ(markdown_table({}), "_No rows._");
}

}  // namespace
}  // namespace stimmwaage::support
