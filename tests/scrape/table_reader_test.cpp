/*
 * Feeds small HTML pages to the table reader and compares the columns and rows that come back.
 * Most checks go through read_tables, from page text to named columns and plain text rows. Others
 * stop earlier: read_html_tables still shows header sequences and missing cells, and
 * flatten_columns and span_value are called directly. raw_table_rows_from_html is checked apart,
 * as it lists cells without expanding spans and keeps tables that read_tables drops. The tests
 * share no state, only the helpers that build markup and run tables of cases.
 */
#include "scrape/table_reader.hpp"

#include "support/html_document.hpp"
#include "support/patterns.hpp"
#include "support/unicode_space.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stimmwaage::scrape {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Names = std::vector<std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The explicit std::string is needed because a string literal and a string_view have no common
// operator+ to join them.
std::string table(std::string_view inner) { return "<table>" + std::string(inner) + "</table>"; }

// Zero times gives an empty string. The space is reserved up front, which matters for the inputs
// built from tens of thousands of pieces.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// One page holding exactly one table that read_tables should return, with the result expected of
// it. An empty or padded cell is written as "" in rows, and header texts from several rows are
// joined by " | " in columns.
struct TableCase {
  const char* what;
  std::string html;
  Names columns;
  Rows rows;
};

// The ASSERT leaves only this helper, so a case with the wrong number of tables is reported and
// the caller's loop goes on to the next one. It also has to come first, since tables[0] would be
// out of range on an empty result.
void expect_single_table(const TableCase& c) {
  const std::vector<StructuredTable> tables = read_tables(c.html);
  ASSERT_EQ(tables.size(), 1u) << c.what;
  EXPECT_EQ(tables[0].columns, c.columns) << c.what;
  EXPECT_EQ(tables[0].rows, c.rows) << c.what;
}

// Rows are ordered by section and not by their place in the markup: in the third case f, d, H, b
// are written in that order, yet H becomes the header and b, d, f the body. Inside a thead even td
// cells make a header row. Without a thead, the leading rows made up of th alone do, and one td
// among them is enough to make the row a body row. With no header at all, columns are numbered
// from 0 up to the widest row.
TEST(ReadTables, RecognisesHeaderRowsAndOrdersTheSections) {
  const TableCase cases[] = {
      {"leading th row is the header",
       table("<tr><th>Datum</th><th>CDU/CSU</th><th>SPD</th></tr>"
             "<tr><td>12.03.2024</td><td>30 %</td><td>15 %</td></tr>"
             "<tr><td>05.03.2024</td><td>31 %</td><td>14 %</td></tr>"),
       {"Datum", "CDU/CSU", "SPD"},
       {{"12.03.2024", "30 %", "15 %"}, {"05.03.2024", "31 %", "14 %"}}},
      {"a row mixing th and td is a body row",
       table("<tr><th>Datum</th><td>CDU</td></tr><tr><td>x</td><td>30 %</td></tr>"),
       {"0", "1"},
       {{"Datum", "CDU"}, {"x", "30 %"}}},
      {"thead rows, then tbody rows, then direct rows, then tfoot rows",
       table("<tfoot><tr><td>f</td></tr></tfoot><tr><td>d</td></tr>"
             "<thead><tr><th>H</th></tr></thead><tbody><tr><td>b</td></tr></tbody>"),
       {"H"},
       {{"b"}, {"d"}, {"f"}}},
      {"with a thead, leading th rows of the body stay body rows",
       table("<thead><tr><td>H</td></tr></thead><tbody><tr><th>x</th></tr><tr><td>y</td></tr>"
             "</tbody>"),
       {"H"},
       {{"x"}, {"y"}}},
      {"several leading th rows are header rows",
       table("<tr><th>Institut</th><th>Umfrage</th></tr><tr><th>Datum</th><th>CDU</th></tr>"
             "<tr><td>a</td><td>1 %</td></tr>"),
       {"Institut | Datum", "Umfrage | CDU"},
       {{"a", "1 %"}}},
      {"header rows without body rows",
       table("<thead><tr><th>A</th><th>B</th></tr></thead>"),
       {"A", "B"},
       {}},
      {"a table without header rows numbers its columns",
       table("<tr><td>a</td></tr><tr><td>b</td><td>c</td></tr>"),
       {"0", "1"},
       {{"a", ""}, {"b", "c"}}},
  };
  for (const TableCase& c : cases) expect_single_table(c);
}

// Placeholders carry the column's index counted from 0, so an empty second header is "Unnamed: 1".
// For A, A, A.1 the second A takes A.1, so the written A.1 finds its name used and becomes A.1.1.
// With several header rows, empty texts vanish from the joined name; but a header row that is
// wholly empty does not count as one, so the single row left keeps its placeholder. A text
// reaching both header rows by rowspan appears once in the name.
TEST(ReadTables, NamesColumnsWithPlaceholdersAndNumberedRepeats) {
  const TableCase cases[] = {
      {"repeated names get .1 and .2",
       table("<tr><th>CDU</th><th>CDU</th><th>CDU</th></tr><tr><td>1</td><td>2</td><td>3</td></tr>"),
       {"CDU", "CDU.1", "CDU.2"},
       {{"1", "2", "3"}}},
      {"a numbered repeat that already exists is numbered again",
       table("<tr><th>A</th><th>A</th><th>A.1</th></tr><tr><td>1</td><td>2</td><td>3</td></tr>"),
       {"A", "A.1", "A.1.1"},
       {{"1", "2", "3"}}},
      {"empty and no-break-space headers become placeholders",
       table("<tr><th>Datum</th><th></th><th>&nbsp;&nbsp;</th></tr><tr><td>a</td><td>b</td><td>c</td></tr>"),
       {"Datum", "Unnamed: 1", "Unnamed: 2"},
       {{"a", "b", "c"}}},
      {"group heading with rowspan and colspan over two header rows",
       table("<tr><th rowspan=2>Institut</th><th colspan=2>Umfrage</th></tr>"
             "<tr><th>CDU</th><th>SPD</th></tr><tr><td>Forsa</td><td>30 %</td><td>15 %</td></tr>"),
       {"Institut", "Umfrage | CDU", "Umfrage | SPD"},
       {{"Forsa", "30 %", "15 %"}}},
      {"empty texts in several header rows are left out of the names",
       table("<thead><tr><th></th><th>Umfrage</th></tr><tr><th>Datum</th><th></th></tr></thead>"
             "<tr><td>a</td><td>b</td></tr>"),
       {"Datum", "Umfrage"},
       {{"a", "b"}}},
      {"an all-empty header row is ignored and one header row remains",
       table("<thead><tr><th> </th><th></th></tr><tr><th>A</th><th></th></tr></thead>"
             "<tr><td>a</td><td>b</td></tr>"),
       {"A", "Unnamed: 1"},
       {{"a", "b"}}},
      {"repeats over several header rows are numbered on the last text",
       table("<thead><tr><th>U</th><th>U</th></tr><tr><th>CDU</th><th>CDU</th></tr></thead>"
             "<tr><td>1</td><td>2</td></tr>"),
       {"U | CDU", "U | CDU.1"},
       {{"1", "2"}}},
  };
  for (const TableCase& c : cases) expect_single_table(c);
}

// Looks at the stage before names are joined, where each column still holds one text per header
// row.
TEST(ReadTables, ReadsHeaderTextsOfSeveralRowsAsSequences) {
  const auto document = support::HtmlDocument::parse(
      table("<thead><tr><th></th><th>Umfrage</th></tr><tr><th>Datum</th><th>CDU</th></tr>"
            "</thead><tr><td>a</td><td></td></tr>"));
  const std::optional<std::vector<HtmlTable>> tables = read_html_tables(document);
  // Must hold before the pointer-style accesses below, because an optional without a value may not
  // be dereferenced.
  ASSERT_TRUE(tables.has_value());
  ASSERT_EQ(tables->size(), 1u);
  const HtmlTable& read = tables->front();
  // The placeholder names column 0 and header row 0, both counted from 0. It is still present
  // here, while a joined name would leave it out.
  EXPECT_THAT(read.columns, ElementsAre(ElementsAre("Unnamed: 0_level_0", "Datum"),
                                        ElementsAre("Umfrage", "CDU")));
  // An empty cell is handed over as missing.
  EXPECT_THAT(read.rows, ElementsAre(ElementsAre(std::optional<std::string>("a"), std::nullopt)));
}

// Spanned-in texts hold their columns first, and a row's own cells fill what is free. In the
// colspan case, b occupies column 1 of the second row, so d with colspan 2 lands in columns 0 and
// 2, giving d, b, d. Rowspans end at the last existing row, and those of the header end with the
// header. Columns that nothing fills are padded with empty texts.
TEST(ReadTables, ExpandsSpansAndPadsShortRows) {
  const TableCase cases[] = {
      {"a colspan fills both party columns",
       table("<tr><th>Datum</th><th>CDU</th><th>CSU</th></tr>"
             "<tr><td>a</td><td colspan=2>30 %</td></tr>"),
       {"Datum", "CDU", "CSU"},
       {{"a", "30 %", "30 %"}}},
      {"a rowspan at the start of the row",
       table("<tr><td rowspan=2>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr>"),
       {"0", "1", "2"},
       {{"a", "b", "c"}, {"a", "d", "e"}}},
      {"a spanned-in text keeps its column before the row's later cells",
       table("<tr><td>a</td><td rowspan=3>b</td><td>c</td></tr><tr><td>d</td><td>e</td></tr>"
             "<tr><td>f</td><td>g</td></tr>"),
       {"0", "1", "2"},
       {{"a", "b", "c"}, {"d", "b", "e"}, {"f", "b", "g"}}},
      {"a gap before a spanned-in text beyond the row's own cells stays empty",
       table("<tr><td>a</td><td>b</td><td rowspan=2>c</td></tr><tr><td>d</td></tr>"),
       {"0", "1", "2"},
       {{"a", "b", "c"}, {"d", "", "c"}}},
      {"a rowspan adds no rows after the last row",
       table("<tr><td>a</td><td rowspan=5>b</td></tr><tr><td>c</td></tr>"),
       {"0", "1"},
       {{"a", "b"}, {"c", "b"}}},
      {"a colspan over a spanned-in column takes the free columns around it",
       table("<tr><td>a</td><td rowspan=2>b</td><td>c</td></tr><tr><td colspan=2>d</td></tr>"),
       {"0", "1", "2"},
       {{"a", "b", "c"}, {"d", "b", "d"}}},
      {"a header rowspan does not reach into the body",
       table("<thead><tr><th rowspan=2>A</th><th>B</th></tr></thead><tr><td>x</td></tr>"),
       {"A", "B"},
       {{"x", ""}}},
  };
  for (const TableCase& c : cases) expect_single_table(c);
}

// Text that is not a whole number of at least one counts as 1, so a bad attribute never removes a
// cell. Surrounding spaces and a single plus sign are accepted. The long run of nines must reach
// the cap like 1001 does, without overflowing on the way.
TEST(SpanValue, TakesWholeNumbersOfAtLeastOneAndCapsThem) {
  const struct {
    // nullopt stands for an absent attribute, which differs from an empty one in type but gives
    // the same span of 1.
    std::optional<std::string_view> text;
    int value;
  } cases[] = {
      {std::nullopt, 1}, {"", 1},     {"2", 2},       {" 3 ", 3},          {"0", 1},
      {"-2", 1},         {"2.5", 1},  {"abc", 1},     {"2x", 1},           {"+2", 2},         {"++2", 1},
      {"1000", 1000},    {"1001", 1000}, {"99999999999999999999999", 1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(span_value(c.text, MAX_COLSPAN), c.value) << c.text.value_or("(none)");
  }
  // The cap comes from the caller: 70000 is cut to the rowspan limit, while 65534 still passes
  // unchanged, far above the colspan limit of 1000.
  EXPECT_EQ(span_value("70000", MAX_ROWSPAN), MAX_ROWSPAN);
  EXPECT_EQ(span_value("65534", MAX_ROWSPAN), 65534);
}

// No cell is converted to a number: 1.030 must not turn into 1.03. A br separates the texts around
// it, and comments add nothing. Rows whose cells are all empty are kept, so later rows do not move
// up.
TEST(ReadTables, ReadsCellTextsAsWritten) {
  const TableCase cases[] = {
      {"a line break becomes a space",
       table("<tr><th>CDU</th></tr><tr><td>33 %<br>(+1)</td></tr>"), {"CDU"}, {{"33 % (+1)"}}},
      {"numbers stay texts", table("<tr><th>Befragte</th></tr><tr><td>1.030</td></tr><tr><td>2.000</td></tr>"),
       {"Befragte"}, {{"1.030"}, {"2.000"}}},
      {"white space runs, no-break spaces and nested markup",
       table("<tr><td> <b>T</b> \u2022\n\n 1.502&nbsp;&nbsp;Befragte <!-- x --></td></tr>"),
       {"0"}, {{"T \u2022 1.502 Befragte"}}},
      {"an all-empty row stays and keeps its number",
       table("<tr><th>A</th><th>B</th></tr><tr><td></td><td> </td></tr><tr><td>x</td><td>y</td></tr>"),
       {"A", "B"}, {{"", ""}, {"x", "y"}}},
      {"invalid spans count as one",
       table("<tr><td colspan='zwei'>a</td><td colspan=0 rowspan=-1>b</td></tr><tr><td>c</td></tr>"),
       {"0", "1"}, {{"a", "b"}, {"c", ""}}},
  };
  for (const TableCase& c : cases) expect_single_table(c);
}

// A cell's text is trimmed and its runs of line breaks and of two or more white space
// characters each made one space, as that pattern replaces them.
TEST(ReadHtmlTables, CollapsesTheRunsInCellTextsAsThePatternDoes) {
  // A single line break is replaced, but a single tab or other lone white space character matches
  // neither alternative and stays as it is.
  const support::Pattern runs(R"([\r\n]+|\s{2,})");
  // Mixes characters that Unicode counts as white space, such as U+2003 and U+3000, with ones it
  // does not, such as U+200B and U+3001, so that both kinds meet within runs.
  const std::vector<std::string> pieces = {
      " ", "  ", "\t", "\n", "\r\n", "\r", "\v", "\f", "\x1c", "x", "12,5", "%", "\u00a0", "\u202f", "\u00ad",
      "\u2013", "\u2022", "\u2003", "\u200a", "\u200b", "\u2028", "\u2029", "\u205f", "\u3000", "\u3001", "\u0085",
      "\u1680", "\u180e", "\u00e4", "\u2060"};
  std::string html = "<table>";
  // A fixed start value makes the cells the same on each run, so a failing one can be reproduced.
  // The arithmetic relies on unsigned 32-bit wrap-around.
  std::uint32_t seed = 23;
  for (int row = 0; row < 4000; ++row) {
    html += "<tr><td>x</td><td>";
    seed = seed * 1664525u + 1013904223u;
    // The top four bits give 0 to 15, so a cell is built from 1 to 16 pieces.
    const int length = static_cast<int>(seed >> 28) + 1;
    for (int piece = 0; piece < length; ++piece) {
      seed = seed * 1664525u + 1013904223u;
      html += pieces[(seed >> 8) % pieces.size()];
    }
    html += "</td></tr>";
  }
  html += "</table>";
  const auto document = support::HtmlDocument::parse(html);
  const auto tables = read_html_tables(document);
  ASSERT_TRUE(tables.has_value());
  ASSERT_EQ(tables->size(), 1u);
  // Each row has two td elements, the fixed x and then the random one, so the random cell of row 3
  // is element 2 * 3 + 1 = 7.
  const std::vector<support::HtmlElement> cells = document.elements_by_tag("td");
  ASSERT_EQ(tables->front().rows.size(), 4000u);
  for (std::size_t row = 0; row < 4000; ++row) {
    std::string written;
    // The pieces are joined before the pattern is applied, so that a run is seen whole.
    for (const std::string_view piece : cells[2 * row + 1].text_pieces()) written += piece;
    // Trimming has to come before replacing: a leading line break would otherwise become a leading
    // space.
    const std::string expected = runs.replace_all(support::trim_unicode_space(written), " ");
    const std::optional<std::string>& read = tables->front().rows[row][1];
    // A cell left with no text is read as missing, hence the empty fallback.
    EXPECT_EQ(read.value_or(""), expected) << "cell: " << ::testing::PrintToString(written);
  }
}

// A table needs both rows and text to be returned. A cell holding only a line break does not count
// as text, but one holding a space does. Hiding is recognised in any letter case and with or
// without a space after the colon, on the table itself or on an element around it. A hidden span
// is cut out without leaving a gap, so v and w join to vw.
TEST(ReadTables, ChoosesTablesByTextVisibilityAndRows) {
  const struct {
    const char* what;
    std::string html;
    // The first body row of each expected table, in page order; a nested table comes after its
    // outer one.
    Rows first_rows_of_each;
  } cases[] = {
      {"tables without text or without rows are left out",
       table("<tr><td>\n</td></tr>") + table("just text") + table("") +
           table("<tr><td>kept</td></tr>"),
       {{"kept"}}},
      {"a space is text", table("<tr><td> </td></tr>"), {{""}}},
      {"a hidden table is left out",
       "<table style='DISPLAY: none'><tr><td>h</td></tr></table>" + table("<tr><td>v</td></tr>"),
       {{"v"}}},
      {"a table inside a hidden element is left out",
       "<div style='display:none'>" + table("<tr><td>h</td></tr>") + "</div>" +
           table("<tr><td>v</td></tr>"),
       {{"v"}}},
      {"hidden rows and cells are left out",
       table("<tr style='display:none'><td>h</td></tr><tr><td style='display:none'>h</td>"
             "<td>v<span style='display: none'>h</span>w</td></tr>"),
       {{"vw"}}},
      {"a nested table follows the one that contains it and keeps its rows",
       table("<tr><td>o</td><td>" + table("<tr><td>i</td></tr>") + "</td></tr>"),
       {{"o", "i"}, {"i"}}},
      {"scripts, styles and comments are not text",
       table("<tr><td><script>x</script><style>y</style><!-- z --></td></tr>") +
           table("<tr><td>v</td></tr>"),
       {{"v"}}},
  };
  for (const auto& c : cases) {
    const std::vector<StructuredTable> tables = read_tables(c.html);
    Rows first_rows;
    for (const StructuredTable& t : tables) {
      // front() on an empty vector is undefined, and a table may have header rows alone.
      if (!t.rows.empty()) first_rows.push_back(t.rows.front());
    }
    EXPECT_EQ(first_rows, c.first_rows_of_each) << c.what;
    // Catches a returned table without body rows, which the loop above passes over.
    EXPECT_EQ(tables.size(), c.first_rows_of_each.size()) << c.what;
  }
}

// The two pages differ only in the tbody tag, so the expectations depend on a parse that adds no
// tbody of its own.
TEST(ReadTables, CountsNestedRowsForTheOuterTableOnlyInsideItsTbody) {
  const std::string nested = table("<tr><td>i1</td></tr><tr><td>i2</td></tr>");
  const std::vector<StructuredTable> with_tbody =
      read_tables(table("<tbody><tr><td>o</td><td>" + nested + "</td></tr></tbody>"));
  ASSERT_EQ(with_tbody.size(), 2u);
  // The nested rows appear again as rows of the outer table, padded to its two columns. The
  // parentheses around Rows keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(with_tbody[0].rows, (Rows{{"o", "i1i2"}, {"i1", ""}, {"i2", ""}}));
  EXPECT_EQ(with_tbody[1].rows, (Rows{{"i1"}, {"i2"}}));

  const std::vector<StructuredTable> direct =
      read_tables(table("<tr><td>o</td><td>" + nested + "</td></tr>"));
  ASSERT_EQ(direct.size(), 2u);
  EXPECT_EQ(direct[0].rows, (Rows{{"o", "i1i2"}}));
}

// The two readers report a page without tables differently: read_tables gives an empty list,
// read_html_tables an optional without a value.
TEST(ReadTables, PageWithoutTablesGivesNothing) {
  EXPECT_THAT(read_tables("<p>keine Tabelle</p>"), IsEmpty());
  EXPECT_THAT(read_tables(""), IsEmpty());
  const auto without_tables = support::HtmlDocument::parse("<p>x</p>");
  EXPECT_FALSE(read_html_tables(without_tables).has_value());
}

TEST(ReadTables, SkipsTablesWhoseGridWouldExceedTheBounds) {
  const std::string small = table("<tr><td>ok</td></tr>");
  // Eleven cells of 1,000 columns each ask for 11,000 columns in a single row.
  const std::string too_wide = table(repeat("<td colspan=1000>w</td>", 11));
  // 10,000 columns by 1,001 rows.
  const std::string too_many_cells =
      table("<tr>" + repeat("<td colspan=1000>c</td>", 10) + "</tr>" + repeat("<tr></tr>", 1000));
  // Rowspans that would repeat 10,000 columns into every later row.
  const std::string spanned_rows =
      table("<tr>" + repeat("<td colspan=1000 rowspan=65534>r</td>", 10) + "</tr>" +
            repeat("<tr></tr>", 2000));
  // The small table on either side shows that only the oversized one is dropped and that reading
  // goes on behind it.
  for (const std::string& hostile : {too_wide, too_many_cells, spanned_rows}) {
    const std::vector<StructuredTable> tables = read_tables(small + hostile + small);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].rows, (Rows{{"ok"}}));
  }
  // The largest spans that fit are read, capped as browsers cap them.
  const std::vector<StructuredTable> capped =
      read_tables(table("<tr><td colspan=5000>x</td></tr><tr><td rowspan=99999>y</td></tr>"));
  ASSERT_EQ(capped.size(), 1u);
  // The colspan of 5000 is cut to the cap, and the rowspan of 99999 adds no rows beyond the two
  // written.
  EXPECT_EQ(capped[0].columns.size(), static_cast<std::size_t>(MAX_COLSPAN));
  EXPECT_EQ(capped[0].rows.size(), 2u);
}

TEST(ReadTables, SurvivesHostileAndBrokenMarkup) {
  // The first input needs its explicit length because it begins with a NUL, which would otherwise
  // end the string at once. The others leave tags unclosed or stray, or nest very deeply. The deep
  // div case must stay last, as the check after the loop reads it through back().
  const std::vector<std::string> inputs = {
      std::string("\0\xFF\xFE<table>\x80\x81<tr><td>\xC3</td></tr>", 30),
      "<table><tr><td>a<tr><td>b</table></td></tr></table><table>",
      "<td>stray</td><tr><th>x</th></tr></table>",
      repeat("<table><tr><td>x", 20'000),
      repeat("<table><tbody><tr><td>x", 20'000),
      repeat("<tr><td rowspan=65534 colspan=1000>", 2'000),
      repeat("<div>", 100'000) + table("<tr><td>deep</td></tr>"),
  };
  // Results are discarded here: the point is that both readers return at all.
  for (const std::string& input : inputs) {
    (void)read_tables(input);
    (void)raw_table_rows_from_html(input);
  }
  const std::vector<StructuredTable> deep = read_tables(inputs.back());
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_EQ(deep[0].rows, (Rows{{"deep"}}));
}

// Sequences drop blank texts, level placeholders and texts already used, even when not adjacent:
// A, placeholder, B, A becomes "A | B". If nothing remains the name is empty. A single name is
// only trimmed, so "Unnamed: 4" survives.
TEST(FlattenColumns, JoinsHeaderSequencesAndCleansSingleNames) {
  const std::vector<ColumnHeader> columns = {
      {"Datum", "Datum"},
      {"Umfrage", "CDU/CSU"},
      {"Unnamed: 2_level_0", "\u00A0"},
      {" Forsa\u00A0 "},
      {"Unnamed: 4"},
      {"A", "Unnamed: 5_level_1", "B", "A"},
  };
  EXPECT_THAT(flatten_columns(columns),
              ElementsAre("Datum", "Umfrage | CDU/CSU", "", "Forsa", "Unnamed: 4", "A | B"));
}

// Nothing is filtered by visibility or content: the nested, the empty and the hidden table each
// get an entry, in page order. Rows without cells are left out.
TEST(RawTableRows, ListsCellsAsWrittenWithNestedRowsInTheOuterTable) {
  const std::string html =
      table("<tr><th colspan=2>Kopf</th></tr>"
            "<tr><td>a <b> b </b>\n c</td><td>" +
            table("<tr><td>i1</td><td>33 %<br>(+1)</td></tr>") + "</td></tr><tr></tr>") +
      table("") + "<table style='display:none'><tr><td>versteckt</td></tr></table>";
  const std::vector<RawTableRows> raw = raw_table_rows_from_html(html);
  ASSERT_EQ(raw.size(), 4u);
  // Kopf appears once despite its colspan. The outer row lists its own two cells and then the
  // nested ones, and the nested row follows as a row of its own. Unlike in read_tables, texts of
  // neighbouring nested cells are separated by a space.
  EXPECT_EQ(raw[0], (Rows{{"Kopf"}, {"a b c", "i1 33 % (+1)", "i1", "33 % (+1)"}, {"i1", "33 % (+1)"}}));
  EXPECT_EQ(raw[1], (Rows{{"i1", "33 % (+1)"}}));
  EXPECT_THAT(raw[2], IsEmpty());
  EXPECT_EQ(raw[3], (Rows{{"versteckt"}}));
  EXPECT_THAT(raw_table_rows_from_html("<p>x</p>"), IsEmpty());
}

TEST(RawTableRows, ListsTheRowsOfNestedTablesOnlyAFewLevelsDeep) {
  // Listing every row of 500 nested tables in each table around it would take 125,000 entries,
  // and every row's cells as many again; each table lists its own row and those of the four
  // levels below it.
  const std::vector<RawTableRows> raw = raw_table_rows_from_html(repeat("<table><tr><td>x", 500));
  ASSERT_EQ(raw.size(), 500u);
  EXPECT_EQ(raw.front().size(), MAX_LISTED_NESTING + 1);
  // The same limit applies to the cells of a row: the outermost row lists its own cell and one
  // from each listed level below.
  EXPECT_EQ(raw.front().front().size(), MAX_LISTED_NESTING + 1);
  EXPECT_EQ(raw.back(), (Rows{{"x"}}));
}

// The second table alone exceeds the bound by one cell. It and the table after it still get
// entries, only empty ones, so positions in the result keep matching the tables of the page.
TEST(RawTableRows, GivesNoRowsToTablesPastThePageBound) {
  const std::vector<RawTableRows> raw = raw_table_rows_from_html(
      table("<tr><td>ok</td></tr>") + table("<tr>" + repeat("<td>x", MAX_RAW_PAGE_CELLS + 1) + "</tr>") +
      table("<tr><td>later</td></tr>"));
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(raw.front(), (Rows{{"ok"}}));
  EXPECT_TRUE(raw[1].empty());
  EXPECT_TRUE(raw[2].empty());
}

}  // namespace
}  // namespace stimmwaage::scrape
