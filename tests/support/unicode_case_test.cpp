#include "support/unicode_case.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::support {
namespace {

TEST(UpperCase, UsesFullCaseMappingAndReplacesInvalidBytes) {
  EXPECT_EQ(upper_case("straße"), "STRASSE");
  EXPECT_EQ(upper_case("grüne ödp"), "GRÜNE ÖDP");
  EXPECT_EQ(upper_case("ﬁnanz"), "FINANZ");
  // Root locale: no Turkish dotted capital I.
  EXPECT_EQ(upper_case("linke"), "LINKE");
  EXPECT_EQ(upper_case("a\xff"), "A\uFFFD");
  EXPECT_EQ(upper_case(""), "");
}

}  // namespace
}  // namespace stimmwaage::support
