/*
 * Pins down the exact bytes that the CSV writers produce and checks that parse_csv gives the same
 * fields back. The observations table feeds both the byte-for-byte test and the round trip, so a
 * change to it must be carried into both expectations. Cells are written from typed values but
 * come back as plain strings, so the round trip compares against texts such as 950.0. The last
 * test goes through a file in a temporary directory.
 */
#include "support/csv.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::support {
namespace {

using Records = std::vector<std::vector<std::string>>;

// The missing sample size in row 2 turns the whole integer column into reals, so 950 is written as
// 950.0. The integer 12 in percent becomes 12.0 because its neighbours are reals. The text cells
// bring quotes, a comma, a line feed, an empty text and a lone carriage return.
Table observations() {
  Table table;
  table.columns = {"observation_id", "institute", "sample_size", "percent", "raw_meta_json"};
  table.rows = {
      {std::int64_t{1}, std::string("Forsa"), std::int64_t{950}, 30.0, std::string("{\"Befragte\": \"950\"}")},
      {std::int64_t{2}, std::string("Infratest, dimap"), Value{}, 4.9, std::string("zwei\nZeilen")},
      {std::int64_t{3}, std::string(""), std::int64_t{1203}, std::int64_t{12}, std::string("cr\rhere")},
  };
  return table;
}

TEST(CsvText, WritesTheSpreadsheetFormByteForByte) {
  EXPECT_EQ(csv_text(observations(), "\n"),
            "observation_id,institute,sample_size,percent,raw_meta_json\n"
            "1,Forsa,950.0,30.0,\"{\"\"Befragte\"\": \"\"950\"\"}\"\n"
            "2,\"Infratest, dimap\",,4.9,\"zwei\nZeilen\"\n"
            "3,,1203.0,12.0,\"cr\rhere\"\n");
}

TEST(CsvText, KeepsIntegerColumnsWithoutGapsAsIntegers) {
  // The gap makes "big" a column of reals, yet 9007199254740993 is 2^53 + 1, which a double cannot
  // hold. The expected digits therefore fail if the value passes through a double on its way out.
  Table table{{"page_id", "big", "mixed"},
              {{std::int64_t{7}, std::int64_t{9007199254740993}, std::string("x")},
               {std::int64_t{8}, Value{}, std::int64_t{5}}}};
  // A text among the values makes a column of texts: its numbers keep their own form.
  EXPECT_EQ(csv_text(table, "\r\n"), "page_id,big,mixed\r\n7,9007199254740993.0,x\r\n8,,5\r\n");
}

TEST(CsvText, QuotesALoneEmptyFieldAndWritesAColumnlessTableAsOneLineEnd) {
  // Without the quotes such a row would be a blank line, which parse_csv skips, and the row would
  // be lost on reading.
  Table single{{"error"}, {{std::string("")}, {Value{}}, {std::string("timeout")}}};
  EXPECT_EQ(csv_text(single, "\n"), "error\n\"\"\n\"\"\ntimeout\n");
  EXPECT_EQ(csv_text(Table{}, "\r\n"), "\r\n");
  EXPECT_EQ(csv_text(Table{{"url", "error"}, {}}, "\n"), "url,error\n");
}

// The streaming writers write one field either way: appended to a text or into a line buffer.
TEST(CsvField, IsQuotedOnlyWhenItMustBeInBothWritingForms) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"CDU/CSU+SPD", "CDU/CSU+SPD"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"Umlaut \xC3\xBC; tab\t", "Umlaut \xC3\xBC; tab\t"},
      {"\"", "\"\"\"\""},
  };
  for (const auto& [field, expected] : cases) {
    std::string appended = "x";
    append_csv_field(appended, field);
    EXPECT_EQ(std::string_view(appended).substr(1), expected) << field;
    // Room for the worst case, where each character is a quote to be doubled, plus the two
    // enclosing quotes. The field of one quote needs 2 * 1 + 2 = 4 characters, exactly its
    // expected length.
    std::string line(2 * field.size() + 2, '#');
    const char* end = write_csv_field(line.data(), field);
    EXPECT_EQ(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())), expected) << field;
  }
}

TEST(CsvText, RejectsRowsOfTheWrongWidth) {
  EXPECT_THROW(csv_text(Table{{"a", "b"}, {{std::int64_t{1}}}}), std::invalid_argument);
}

TEST(ParseCsv, ReadsBackWhatCsvTextWrote) {
  for (const std::string_view line_end : {"\n", "\r\n"}) {
    const Records records = parse_csv(csv_text(observations(), line_end));
    const Records expected = {
        {"observation_id", "institute", "sample_size", "percent", "raw_meta_json"},
        {"1", "Forsa", "950.0", "30.0", "{\"Befragte\": \"950\"}"},
        {"2", "Infratest, dimap", "", "4.9", "zwei\nZeilen"},
        {"3", "", "1203.0", "12.0", "cr\rhere"},
    };
    EXPECT_EQ(records, expected);
  }
  // The quoted empty field comes back as a record with one empty field and is not dropped as a
  // blank line.
  EXPECT_EQ(parse_csv(csv_text(Table{{"error"}, {{std::string("")}, {std::string("x")}}})),
            (Records{{"error"}, {""}, {"x"}}));
}

TEST(ParseCsv, AcceptsTheVariantsOtherProgramsWrite) {
  // A quote opens a quoted field only at the start of the field, so say "hi" keeps its quotes.
  // Text after a closing quote is added to the field: "ab"c gives abc.
  const std::pair<std::string, Records> cases[] = {
      {"url,error\r\nhttps://a,\"HTTP 404, Not Found\"", {{"url", "error"}, {"https://a", "HTTP 404, Not Found"}}},
      {"\xEF\xBB\xBFurl,error\n", {{"url", "error"}}},
      {"a,b\n\n1,2\n\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,,\n", {{"a", "", ""}}},
      {"\"x\"\"y\",\"line\r\nbreak\"\r\n", {{"x\"y", "line\r\nbreak"}}},
      {"a\rb\r", {{"a"}, {"b"}}},
      {"say \"hi\",\"ab\"c\n", {{"say \"hi\"", "abc"}}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_csv(text), expected) << text;
}

TEST(ParseCsv, ThrowsWhenAQuotedFieldIsNotClosed) {
  // The open quote takes in the final line feed as well, so the text ends inside the field.
  EXPECT_THROW(parse_csv("url,error\nhttps://a,\"timeout\n"), std::runtime_error);
}

TEST(WriteCsv, ReplacesTheFile) {
  testing::TempDir dir;
  const auto path = dir / "data/fetch_failures.csv";
  write_csv(path, Table{{"url", "error"}, {{std::string("https://a"), std::string("old")}}});
  write_csv(path, Table{{"url", "error"}, {{std::string("https://b"), std::string("new")}}});
  // No line end is passed to write_csv, so the expected text is built from LINE_END.
  EXPECT_EQ(read_file(path), std::string("url,error") + std::string(LINE_END) + "https://b,new" + std::string(LINE_END));
}

}  // namespace
}  // namespace stimmwaage::support
