#include "cache/monitor/check_decision.hpp"

#include <gtest/gtest.h>

namespace stimmwaage::cache {
namespace {

using support::Json;

TEST(CheckDecisionTest, MissingOrOddMembersOfTheCheckResultCountAsEmptyLists) {
  EXPECT_EQ(decide_check(Json::object()).status_text, "Keine Änderungen gefunden");
  EXPECT_EQ(decide_check(Json{{"changed", nullptr}, {"errors", Json::array({1, 2})}}).status_text,
            "Prüfung fertig, 2 Fehler");
  EXPECT_EQ(decide_check(Json::array()).status_text, "Keine Änderungen gefunden");
}

}  // namespace
}  // namespace stimmwaage::cache
