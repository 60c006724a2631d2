/*
 * Fixes the text of the indented, compact and spaced JSON writers byte for byte, and the rules for
 * reading JSON back. sample_store is the input for the golden file, the compact form and the round
 * trip, so a change to it must be carried into indented_store.json and the compact expectation.
 * parse_json keeps two outcomes apart: no value for text that is not JSON, and an exception for
 * bytes that are not UTF-8 or for nesting that is too deep.
 */
#include "support/json_text.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/atomic_file.hpp"

namespace stimmwaage::support {
namespace {

// Members are written in the order in which they are set here, so moving a line changes the
// expected texts. The numbers cover the forms that are easy to lose: 30.0 keeps its decimal, and
// 0.00001 is written without an exponent.
Json sample_store() {
  Json store = Json::object();
  store["generated_at"] = "2025-02-23T18:05:09Z";
  store["jurisdiction"] = "Baden-W\xC3\xBCrttemberg";
  store["record_count"] = 2;
  store["values"] = Json::object();
  store["values"]["CDU/CSU"] = 30.0;
  store["values"]["SPD"] = 16.5;
  store["values"]["tiny"] = 0.00001;
  store["values"]["big"] = 100000.0;
  Json entry = Json::object();
  entry["type"] = "new_observation";
  entry["new_values"] = Json::object();
  store["entries"] = Json::array({entry, Json::array(), Json::array({1, -2, true, false, nullptr})});
  store["empty_list"] = Json::array();
  store["empty_object"] = Json::object();
  return store;
}

TEST(JsonIndented, MatchesTheStoreFormByteForByte) {
  const std::string golden = read_file(STIMMWAAGE_TEST_DATA_DIR "/support/indented_store.json");
  EXPECT_EQ(json_indented(sample_store(), "\n"), golden);
}

TEST(JsonIndented, JoinsLinesWithTheGivenLineEndAndWritesUmlautsAsBytes) {
  const std::string text = json_indented(Json{{"land", "W\xC3\xBCrttemberg"}, {"n", Json::array({1})}}, "\r\n");
  // Each level is indented by two spaces, an array with a single number is still spread over
  // lines, and no line end follows the last brace.
  EXPECT_EQ(text, "{\r\n  \"land\": \"W\xC3\xBCrttemberg\",\r\n  \"n\": [\r\n    1\r\n  ]\r\n}");
  EXPECT_EQ(json_indented(Json::array()), "[]");
  EXPECT_EQ(json_indented(Json::object()), "{}");
  EXPECT_EQ(json_indented(Json("x")), "\"x\"");
}

TEST(JsonCompact, HasNoWhitespaceBetweenTokens) {
  EXPECT_EQ(json_compact(sample_store()),
            "{\"generated_at\":\"2025-02-23T18:05:09Z\",\"jurisdiction\":\"Baden-W\xC3\xBCrttemberg\","
            "\"record_count\":2,\"values\":{\"CDU/CSU\":30.0,\"SPD\":16.5,\"tiny\":0.00001,\"big\":100000.0},"
            "\"entries\":[{\"type\":\"new_observation\",\"new_values\":{}},[],[1,-2,true,false,null]],"
            "\"empty_list\":[],\"empty_object\":{}}");
}

TEST(JsonSpaced, KeepsInsertionOrderOrSortsNamesByCodePoint) {
  Json meta = Json::object();
  meta["url"] = "https://www.stimmwaage.example/umfragen/";
  meta["row_index"] = 3;
  // The literal is split because a hex escape takes in every hex digit that follows it: 5 after
  // \x93 would be read as part of the escape. The b of "ber" is split off for the same reason.
  meta["Zeitraum"] = "1.\xE2\x80\x93" "5.2.";
  meta["\xC3\x9C" "ber"] = nullptr;
  meta["jurisdiction"] = "Th\xC3\xBCringen";
  Json record = Json::object();
  record["values"] = Json{{"SPD", 16.0}, {"AfD", 20.5}, {"CDU/CSU", 30.0}};
  record["meta"] = meta;
  record["list"] = Json::array({Json{{"b", 1}, {"a", 2}}, 3});

  EXPECT_EQ(json_spaced(record),
            "{\"values\": {\"SPD\": 16.0, \"AfD\": 20.5, \"CDU/CSU\": 30.0}, \"meta\": {\"url\": "
            "\"https://www.stimmwaage.example/umfragen/\", \"row_index\": 3, \"Zeitraum\": \"1.\xE2\x80\x93"
            "5.2.\", \"\xC3\x9C" "ber\": null, \"jurisdiction\": \"Th\xC3\xBCringen\"}, \"list\": [{\"b\": 1, \"a\": 2}, 3]}");
  // Sorting reaches objects inside arrays, so {"b", "a"} becomes {"a", "b"}, while the array
  // itself keeps its order. By code point the capital Z (U+005A) comes before j, and Ü (U+00DC)
  // comes after u.
  EXPECT_EQ(json_spaced(record, true),
            "{\"list\": [{\"a\": 2, \"b\": 1}, 3], \"meta\": {\"Zeitraum\": \"1.\xE2\x80\x93" "5.2.\", "
            "\"jurisdiction\": \"Th\xC3\xBCringen\", \"row_index\": 3, \"url\": "
            "\"https://www.stimmwaage.example/umfragen/\", \"\xC3\x9C" "ber\": null}, "
            "\"values\": {\"AfD\": 20.5, \"CDU/CSU\": 30.0, \"SPD\": 16.0}}");
}

TEST(JsonText, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  // The NUL is added as a single character because a literal converted from a pointer would end
  // there. DEL, the line separator U+2028 and the slash are not escaped.
  const std::string raw = std::string("q\" b\\ n\n r\r t\t b\b f\f nul") + '\0' + " us\x1F del\x7F ls\xE2\x80\xA8 \xC3\xA4/";
  EXPECT_EQ(json_compact(Json(raw)),
            "\"q\\\" b\\\\ n\\n r\\r t\\t b\\b f\\f nul\\u0000 us\\u001f del\x7F ls\xE2\x80\xA8 \xC3\xA4/\"");
}

TEST(JsonText, ReplacesInvalidUtf8InNamesAndValuesInsteadOfThrowing) {
  Json value = Json::object();
  // E9 announces a longer character that the space does not continue, and E2 82 is the start of a
  // three-byte character cut off by the end. Each gives one replacement character, so the two
  // bytes of the second do not count twice.
  value["bad\xFF"] = "Caf\xE9 \xE2\x82";
  EXPECT_EQ(json_compact(value), "{\"bad\xEF\xBF\xBD\":\"Caf\xEF\xBF\xBD \xEF\xBF\xBD\"}");
  EXPECT_EQ(json_indented(value, "\n"), "{\n  \"bad\xEF\xBF\xBD\": \"Caf\xEF\xBF\xBD \xEF\xBF\xBD\"\n}");
}

TEST(JsonText, WritesNumbersPlainly) {
  // The limits of the 64-bit integers must keep all their digits, and 1e22 is written out in full.
  // JSON has no form for NaN and infinity, so they become null.
  const Json numbers = Json::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(),
                                    1e22, -0.0, 4.9, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()});
  EXPECT_EQ(json_compact(numbers),
            "[-9223372036854775808,18446744073709551615,10000000000000000000000.0,-0.0,4.9,null,null]");
}

TEST(ParseJson, GivesNoValueForTextThatIsNotJson) {
  // A byte order mark is well-formed UTF-8, so it gives no value and does not throw. This differs
  // from parse_csv, which drops the mark and reads on.
  for (const char* text : {"", "{", "   ", "{\"a\": 1} x", "[1,]", "{'a': 1}", "NaN", "\xEF\xBB\xBF{}", "\xEF\xBB\xBF"}) {
    EXPECT_FALSE(parse_json(text).has_value()) << text;
  }
}

TEST(ParseJson, ThrowsWhenTheBytesAreNotUtf8) {
  EXPECT_THROW(parse_json("{\"land\": \"W\xFCrttemberg\"}"), std::runtime_error);
  // This byte is not JSON either; the exception shows that wrong encoding is not reported as a
  // mere missing value.
  EXPECT_THROW(parse_json("\xFF"), std::runtime_error);
}

TEST(ParseJson, ReadsWhatTheWritersWriteBackUnchanged) {
  const Json store = sample_store();
  const auto parsed = parse_json(json_indented(store, "\r\n"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, store);
  // Comparing the written texts also checks the member order and the form of the numbers.
  EXPECT_EQ(json_indented(*parsed, "\n"), json_indented(store, "\n"));
  // Member order survives and reals stay reals.
  EXPECT_EQ(json_compact(*parse_json(" {\"z\": 30.0, \"a\": 30, \"m\": 1e-5} ")), "{\"z\":30.0,\"a\":30,\"m\":0.00001}");
}

TEST(JsonText, RefusesNestingTooDeepToWriteSafely) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_THROW(parse_json(deep), std::runtime_error);
  Json value = Json::array();
  // The 1,200 wraps around the empty array make 1,201 levels, which the writer must refuse, while
  // the parser accepts 1,000 levels below.
  for (int i = 0; i < 1200; ++i) value = Json::array({std::move(value)});
  EXPECT_THROW(json_compact(value), std::runtime_error);
  // Brackets inside strings are text, not nesting.
  const std::string brackets = "[\"" + std::string(5000, '[') + "\\\"\"]";
  // Counted as nesting, the 5,000 brackets would be far more than the depths tried here; only the
  // outermost one is real. The escaped quote near the end belongs to the string and does not close
  // it.
  ASSERT_TRUE(parse_json(brackets).has_value());
  EXPECT_EQ(json_compact(*parse_json(brackets)), brackets);
  EXPECT_TRUE(parse_json(std::string(1000, '[') + std::string(1000, ']')).has_value());
}

}  // namespace
}  // namespace stimmwaage::support
