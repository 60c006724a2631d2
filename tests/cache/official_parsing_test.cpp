/*
 * Follows an official results page from the bottom up to its result rows: party labels are
 * cleaned, number cells read, tables with spans expanded into a plain grid, and two parsers work
 * on top of that. The overview parser reads several elections from the columns of one table, while
 * the detail parser picks one share column for one election. Both take the page text, its
 * catalogue row and a date lookup. Expected rows are mostly compared as the text lines made by
 * summary().
 */
#include "cache/official/official_parsing.hpp"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "cache/official/expanded_table.hpp"
#include "cache/official/official_number.hpp"
#include "cache/official/official_party.hpp"
#include "support/html_document.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;

// Expands the first table in document order, which for nested tables is the outer one. Without a
// table the grid is empty, the same answer an oversized table gives.
TableGrid grid_of(const std::string& table_html) {
  const auto document = support::HtmlDocument::parse("<html><body>" + table_html + "</body></html>");
  const auto tables = document.elements_by_tag("table");
  if (tables.empty()) return {};
  return expanded_html_table(tables.front());
}

TEST(OfficialPartyTest, LabelsAreCleanedAndMapped) {
  // Cleaning comes before mapping: footnote signs, soft hyphens and a number set off by a space
  // go, white space collapses, and the result is then mapped. "AfD 2" thus becomes "AfD". A name
  // that ends in a separate number loses it as well: "Liste 1" becomes "Liste".
  const struct {
    std::string label;
    std::string party;
  } cases[] = {
      {"CDU + CSU", "CDU/CSU"},
      {"(CDU + CSU)", "CDU/CSU"},
      {"CDU/CSU", "CDU/CSU"},
      {"BÜNDNIS 90/DIE GRÜNEN", "GRUENE"},
      {"Gruene", "GRUENE"},
      {"Die Linke", "LINKE"},
      {"PDS", "LINKE"},
      {"Sonstige\u00B9", "SONSTIGE"},
      {"Sonstige Parteien", "SONSTIGE"},
      {"AfD 2", "AfD"},
      {"AfD\u00B2\u00B3", "AfD"},
      {"FDP*", "FDP"},
      {"Freie\u00A0Wähler", "FREIE WÄHLER"},
      {"FREIE WAEHLER", "FREIE WÄHLER"},
      {"Die PARTEI", "Die PARTEI"},
      {"Partei", "Die PARTEI"},
      {"ÖDP", "ÖDP"},
      {"Ökologisch-Demokratische Partei", "ÖDP"},
      {"Bündnis Sahra Wagen\u00ADknecht", "Bündnis Sahra Wagenknecht"},
      {"  Volt \n Europa ", "Volt Europa"},
      {"SSW\u02DB", "SSW"},                      // an ogonek where a footnote sign was mis-encoded
      {"Pira\u0301ten", "Piraten"},              // a combining accent is a mark
      {"Tierschutz\u00ADpartei 3", "Tierschutzpartei"},
      {"Liste 1", "Liste"},
      {"1", "1"},                                // a number alone is not separated from anything
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_official_party(c.label), c.party) << c.label;
}

// Names the alternative the variant holds next to its value, so that a count of 5 and a share of
// 5.0 cannot pass for each other.
std::string number_text(const std::optional<OfficialNumber>& number) {
  if (!number) return "none";
  if (const auto* whole = std::get_if<std::int64_t>(&*number)) return "int " + std::to_string(*whole);
  return "real " + number_json(number).dump();
}

TEST(OfficialNumberTest, CellsReadInTheGermanManner) {
  // The percent flag decides how a cell without a comma is read: as a share "34.5" is 34.5 and
  // "415" is refused; as a count "-12.7" is cut toward zero to -12. With a comma, dots are
  // thousands marks, and "1.234,5" gives 1234.5 under both flags. A lone dash means no value,
  // while U+2212 before digits is a minus sign. A count too large for 64 bits gives none and is
  // not clamped.
  const struct {
    std::string cell;
    bool percent;
    std::string number;
  } cases[] = {
      {"4,9 %", true, "real 4.9"},
      {"41,5", true, "real 41.5"},
      {"1.234,5", false, "real 1234.5"},
      {"1.234,5", true, "real 1234.5"},
      {"\u2212", true, "none"},
      {"\u2013", false, "none"},
      {"-", true, "none"},
      {"", true, "none"},
      {"\u00A0", false, "none"},
      {"709", false, "int 709"},
      {"12.7", false, "int 12"},
      {"-12.7", false, "int -12"},
      {"1 234", false, "int 1234"},
      {"299\u00B9", false, "int 299"},
      {"25*", false, "int 25"},
      {"\u22122,3", true, "real -2.3"},
      {"n. a.", true, "none"},
      {"1,2,3", true, "none"},
      {"12a", false, "none"},
      {"99999999999999999999999", false, "none"},
      // Without a decimal comma a share is read as it stands; above 100 it cannot be one.
      {"5", true, "real 5.0"},
      {"34.5", true, "real 34.5"},
      {"100", true, "real 100.0"},
      {"415", true, "none"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number_text(parse_official_number(c.cell, c.percent)), c.number) << c.cell << " " << c.percent;
  }
}

TEST(ExpandedTableTest, SpansFillTheColumnsAndRowsTheyCover) {
  // The cell b covers columns 1 and 2 of both rows, so in the second row d takes column 0 and e
  // moves on to column 3.
  const TableGrid grid = grid_of(
      "<table><tr><td>a</td><td colspan=2 rowspan=2>b</td><td>c</td></tr>"
      "<tr><td>d</td><td>e</td></tr></table>");
  EXPECT_EQ(grid, (TableGrid{{"a", "b", "b", "c"}, {"d", "b", "b", "e"}}));
}

TEST(ExpandedTableTest, OddSpansAndRows) {
  // Grids can be ragged, and their row numbers can differ from those in the page. A span from
  // above is placed while there is no gap before it: with d alone in column 0, the span at column
  // 2 is left out. An empty row still uses up one row of a span: b with rowspan 2 ends there, and
  // the next row holds c alone.
  const struct {
    std::string name;
    std::string table;
    TableGrid grid;
  } cases[] = {
      {"colspan 0 drops the cell", "<table><tr><td>a</td><td colspan=0>b</td><td>c</td></tr></table>",
       {{"a", "c"}}},
      {"spans that are no whole numbers read as 1",
       "<table><tr><td colspan='2;'>a</td><td rowspan=zwei>b</td><td colspan=''>c</td></tr>"
       "<tr><td>d</td></tr></table>",
       {{"a", "b", "c"}, {"d"}}},
      {"a span beyond a gap at the row's end is not placed",
       "<table><tr><td>a</td><td>b</td><td rowspan=2>c</td></tr><tr><td>d</td></tr></table>",
       {{"a", "b", "c"}, {"d"}}},
      {"a span right after the row's own cells is placed",
       "<table><tr><td>a</td><td rowspan=3>b</td></tr><tr><td>c</td></tr><tr><td>d</td></tr></table>",
       {{"a", "b"}, {"c", "b"}, {"d", "b"}}},
      {"a row without cells takes the spans from above",
       "<table><tr><td rowspan=3>a</td><td>b</td></tr><tr></tr><tr><td>c</td></tr></table>",
       {{"a", "b"}, {"a"}, {"a", "c"}}},
      {"an empty row is dropped but still counted: the span it could not take ends there",
       "<table><tr><td>a</td><td rowspan=2>b</td></tr><tr></tr><tr><td>c</td></tr></table>",
       {{"a", "b"}, {"c"}}},
      {"cell text: trimmed pieces joined, white space collapsed, comments and scripts left out",
       "<table><tr><th> Bündnis&nbsp;90/<br>Die\n  Grünen <!-- x --><script>y()</script></th>"
       "<td><p></p>&nbsp;</td></tr></table>",
       {{"Bündnis 90/ Die Grünen", ""}}},
      {"rows and cells of a nested table belong to the outer table too",
       "<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr></table>",
       {{"a b", "b"}, {"b"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(grid_of(c.table), c.grid) << c.name;
}

TEST(ExpandedTableTest, HugeSpansAreCappedAndOversizedGridsReadAsEmpty) {
  const TableGrid capped = grid_of("<table><tr><td colspan=99999999>a</td></tr></table>");
  ASSERT_EQ(capped.size(), 1u);
  EXPECT_EQ(capped[0].size(), 1000u);
  std::string wide = "<table><tr>";
  // Each cell stays within the cap of 1000 columns, but together they make a row of 20,000, which
  // is over the limit for the grid.
  for (int i = 0; i < 20; ++i) wide += "<td colspan=1000>x</td>";
  wide += "</tr></table>";
  EXPECT_TRUE(grid_of(wide).empty());
  // No row is wider than 1,001 columns here, but 3,001 rows come to about three million cells. The
  // grid is given up as a whole and not cut short, so a part of a table cannot be mistaken for all
  // of it.
  std::string tall = "<table><tr><td rowspan=65534 colspan=1000>x</td></tr>";
  for (int i = 0; i < 3000; ++i) tall += "<tr><td>y</td></tr>";
  tall += "</table>";
  EXPECT_TRUE(grid_of(tall).empty());
}

OfficialPageRow overview_page() {
  // Values go by position with strings side by side, so a change in the field order could compile
  // and mix them up. Year 0 leaves the years to the column heads.
  return {9003,
          "https://www.stimmwaage.example/ergebnisse/bayern.htm",
          "official_result",
          "Offizielle Wahlergebnisse Bayern",
          "/tmp/x.html",
          "landtag",
          "Bayern",
          0,
          ""};
}

// One line per row: party, original label, year, year label, date, precision, percent, seats
// (the numbers as the JSON form writes them).
std::string summary(const OfficialResultRows& rows) {
  std::string out;
  for (const OfficialResultRow& row : rows) {
    // to_json writes a missing number as null and keeps 37.0 apart from 37.
    const Json json = to_json(row);
    out += row.party + "|" + row.party_original + "|" + std::to_string(row.year) + "|" + row.year_label + "|" +
           row.publication_date + "|" + row.date_precision + "|" + json["percent"].dump() + "|" +
           json["seats"].dump() + "\n";
  }
  return out;
}

// The small navigation table comes first and holds a year, so taking the first table would go
// wrong. In the main table the GRÜNE row has seats but no share for 2018, Sonstige has dashes for
// 2023 and no cell for 2013, the turnout label hides a soft hyphen, and the last label is a bare
// footnote sign.
const std::string OVERVIEW_HTML = R"(<html><body>
<table class="nav"><tr><td>Start</td><td>2018</td></tr></table>
<table>
<tr><th>Partei</th><th colspan="2">2023 (8. Okt.)</th><th colspan="2">Landtagswahl 2018</th><th>2013</th></tr>
<tr><th></th><th>%</th><th>Sitze</th><th>%</th><th>Sitze</th><th>%</th></tr>
<tr><td>CSU</td><td>37,0 %</td><td>85</td><td>37,2</td><td>85</td><td>47,7</td></tr>
<tr><td>FREIE WÄHLER</td><td>15,8</td><td>37</td><td>11,6</td><td>27</td><td>9,0</td></tr>
<tr><td>GRÜNE¹</td><td>14,4</td><td>32</td><td>–</td><td>38</td><td>8,6</td></tr>
<tr><td>Wahl&shy;beteiligung</td><td>73,3</td><td></td><td>72,3</td><td></td><td>63,6</td></tr>
<tr><td>Sonstige</td><td>−</td><td>−</td><td>6,6</td><td></td></tr>
<tr><td>²</td><td>1,0</td><td></td><td>1,0</td><td></td><td>1,0</td></tr>
</table></body></html>)";

TEST(OverviewParserTest, ReadsEachColumnPairOfTheLargestTable) {
  // The lookup knows 2023 alone; the other two elections fall back to 1 January with the precision
  // "year".
  const ElectionDateLookup lookup{{{"landtag", "Bayern", 2023}, "2023-10-08"}};
  const OfficialResultRows rows = parse_official_results_html(OVERVIEW_HTML, overview_page(), lookup);
  // Rows come out party by party, then column by column. One number is enough for a row (GRUENE
  // 2018 has null and 38), none gives no row, so Sonstige appears for 2018 alone. Turnout and the
  // label that is empty after cleaning are skipped.
  EXPECT_EQ(summary(rows),
            "CSU|CSU|2023|2023 (8. Okt.)|2023-10-08|day|37.0|85\n"
            "CSU|CSU|2018|Landtagswahl 2018|2018-01-01|year|37.2|85\n"
            "CSU|CSU|2013|2013|2013-01-01|year|47.7|null\n"
            "FREIE WÄHLER|FREIE WÄHLER|2023|2023 (8. Okt.)|2023-10-08|day|15.8|37\n"
            "FREIE WÄHLER|FREIE WÄHLER|2018|Landtagswahl 2018|2018-01-01|year|11.6|27\n"
            "FREIE WÄHLER|FREIE WÄHLER|2013|2013|2013-01-01|year|9.0|null\n"
            "GRUENE|GRÜNE¹|2023|2023 (8. Okt.)|2023-10-08|day|14.4|32\n"
            "GRUENE|GRÜNE¹|2018|Landtagswahl 2018|2018-01-01|year|null|38\n"
            "GRUENE|GRÜNE¹|2013|2013|2013-01-01|year|8.6|null\n"
            "SONSTIGE|Sonstige|2018|Landtagswahl 2018|2018-01-01|year|6.6|null\n");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(to_json(rows[0]).dump(),
            Json({{"election_type", "landtag"},
                  {"jurisdiction", "Bayern"},
                  {"year", 2023},
                  {"year_label", "2023 (8. Okt.)"},
                  {"publication_date", "2023-10-08"},
                  {"date_precision", "day"},
                  {"party", "CSU"},
                  {"party_original", "CSU"},
                  {"percent", 37.0},
                  {"seats", 85},
                  {"url", "https://www.stimmwaage.example/ergebnisse/bayern.htm"},
                  {"source_title", "Offizielle Wahlergebnisse Bayern"}})
                .dump());
}

TEST(OverviewParserTest, LayoutsThatGiveNoRows) {
  // Each case lacks one thing: a table, rows below the two header lines, a column marked %, or a
  // year above that column.
  const struct {
    std::string name;
    std::string html;
  } cases[] = {
      {"no table", "<html><body><p>2021 CDU 30,0 %</p></body></html>"},
      {"a grid of two rows", "<table><tr><td>2021</td><td>2021</td></tr><tr><td>A</td><td>%</td></tr></table>"},
      {"no column marked %",
       "<table><tr><td></td><td>2021</td></tr><tr><td></td><td>Anteil</td></tr>"
       "<tr><td>SPD</td><td>25,7</td></tr></table>"},
      {"a share column without a year",
       "<table><tr><td></td><td>letzte Wahl</td></tr><tr><td></td><td>%</td></tr>"
       "<tr><td>SPD</td><td>25,7</td></tr></table>"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(parse_official_results_html(c.html, overview_page(), {}).empty()) << c.name;
  }
}

TEST(OverviewParserTest, WithoutAYearRowTheFirstRowIsTheHeader) {
  // The x glued to 1998 keeps the cell from counting as a year heading; the parser falls back to
  // the first row and still reads 1998 out of its text.
  const std::string html =
      "<table><tr><td></td><td>Wahl von 1998x</td></tr><tr><td></td><td>%</td></tr>"
      "<tr><td>SPD</td><td>40,9</td></tr><tr><td>CDU</td><td>35,1</td></tr></table>";
  EXPECT_EQ(summary(parse_official_results_html(html, overview_page(), {})),
            "SPD|SPD|1998|Wahl von 1998x|1998-01-01|year|40.9|null\n"
            "CDU|CDU|1998|Wahl von 1998x|1998-01-01|year|35.1|null\n");
}

std::string wide_junk_table() {
  std::string html = "<table>";
  for (int row = 0; row < 3; ++row) {
    html += "<tr>";
    for (int column = 0; column < 10'000; ++column) html += "<td>x</td>";
    html += "</tr>";
  }
  return html + "</table>";
}

// The text names a fitting election, year and share mark. Since a table takes in the rows and
// cells of tables nested in it, the outermost would have 2,000 rows, the first with 2,000 cells.
std::string deeply_nested_tables() {
  std::string html;
  for (int depth = 0; depth < 2000; ++depth) html += "<table><tr><td>Landtagswahl 2023 %";
  return html;
}

TEST(OfficialParsersTest, JunkGivesNoRowsFromEitherParser) {
  OfficialPageRow page;
  page.election_type = "landtag";
  page.jurisdiction = "Bayern";
  page.year = 2023;
  // The binary case passes its length because the text begins with a null byte, where a string
  // made from the pointer alone would end.
  const struct {
    std::string name;
    std::string html;
  } cases[] = {
      {"empty page", ""},
      {"binary junk", std::string("\x00\xff\xfe<ta\x01ble><tr\x80\x81>\xc3(\x00<td>2021</td>", 30)},
      {"a table of 10,000 columns", wide_junk_table()},
      {"2,000 tables nested in each other, never closed", deeply_nested_tables()},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(parse_official_results_html(c.html, page, {}).empty()) << c.name;
    EXPECT_TRUE(parse_official_detail_results_html(c.html, page, {}).empty()) << c.name;
  }
}

OfficialPageRow detail_page(std::string_view election_type, int year, std::string_view publication_date) {
  // The year picks the column in the detail parser and the date goes into the rows, so the tests
  // set both.
  return {9101,
          "https://www.stimmwaage.example/news/x.html",
          "official_result_detail",
          "Detailergebnis",
          "/tmp/y.html",
          std::string(election_type),
          "Bayern",
          year,
          std::string(publication_date)};
}

std::string detail_table(const std::string& top, const std::string& votes, const std::string& metrics,
                         const std::string& body) {
  // The first three arguments are the cells of the header lines (election with year, kind of vote,
  // unit); body brings whole rows.
  return "<table><tr>" + top + "</tr><tr>" + votes + "</tr><tr>" + metrics + "</tr>" + body + "</table>";
}

// Mixes a party to keep with lines to skip: turnout and validity counts, a "davon" subtotal, a
// source note, a label of nothing but a soft hyphen, and a row too short to reach the share
// column.
const std::string LANDTAG_BODY =
    "<tr><td>Wahlberechtigte</td><td>9.000.000</td><td></td><td></td><td></td></tr>"
    "<tr><td>Wähler</td><td>6.500.000</td><td>73,3</td><td></td><td>73,3</td></tr>"
    "<tr><td>Ungültige Stimmen</td><td>1</td><td>0,5</td><td>1</td><td>0,6</td></tr>"
    "<tr><td>Gültige Stimmen</td><td>1</td><td>99,5</td><td>1</td><td>99,4</td></tr>"
    "<tr><td>CSU</td><td>1</td><td>36,9</td><td>1</td><td>37,0</td></tr>"
    "<tr><td>davon Direktmandate</td><td>1</td><td>1,0</td><td>1</td><td>1,0</td></tr>"
    "<tr><td>Volt²</td><td>1</td><td>0,4</td><td>1</td><td>–</td></tr>"
    "<tr><td>&shy;</td><td>1</td><td>0,4</td><td>1</td><td>0,4</td></tr>"
    "<tr><td>Quelle: Landeswahlleiter</td><td>1</td><td>0,1</td><td>1</td><td>0,1</td></tr>"
    "<tr><td>¹</td><td>1</td><td>0,2</td><td>1</td><td>0,2</td></tr>"
    "<tr><td>kurz</td></tr>";

TEST(DetailParserTest, TheListVoteColumnOfTheYearWins) {
  // Column 2 is the constituency share, column 4 the list share. CSU must read 37.0 from column 4,
  // not 36.9, and Volt drops out because its cell there is a dash; its 0,4 in column 2 is no
  // substitute. The row labelled with a bare footnote sign stays, with an empty party, unlike in
  // the overview parser.
  const std::string html = detail_table(
      "<th>Partei</th><th colspan=4>Landtagswahl 2023</th>",
      "<th></th><th colspan=2>Wahlkreisstimmen</th><th colspan=2>Landesstimmen</th>",
      "<th></th><th>Anzahl</th><th>%</th><th>Anzahl</th><th>%</th>", LANDTAG_BODY);
  const OfficialResultRows rows = parse_official_detail_results_html(html, detail_page("landtag", 2023, "2023-10-08"), {});
  EXPECT_EQ(summary(rows),
            "CSU|CSU|2023|2023|2023-10-08|day|37.0|null\n"
            "|¹|2023|2023|2023-10-08|day|0.2|null\n");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(to_json(rows[0])["source_detail"], true);
  EXPECT_EQ(rows[0].url, "https://www.stimmwaage.example/news/x.html");
}

TEST(DetailParserTest, ColumnScoresFollowTheElectionTypesPreferences) {
  const std::string top = "<th></th><th colspan=3>Wahl 2021</th>";
  const std::string metrics = "<th></th><th>%</th><th>%</th><th>%</th>";
  // Each SPD share equals its column number, so the percent tells which column won. The two
  // one-cell rows give no results.
  const std::string body = "<tr><td>SPD</td><td>1,0</td><td>2,0</td><td>3,0</td></tr>"
                           "<tr><td>x</td></tr><tr><td>y</td></tr>";
  // Bundestag prefers Zweitstimmen; for a Landtag Listenstimmen beat Landesstimmen, which beat
  // plain Stimmen. On a tie the leftmost column wins: two Stimmen columns give 2.0, three Anteil
  // columns 1.0.
  const struct {
    std::string election_type;
    std::string votes;
    double percent;
  } cases[] = {
      {"bundestag", "<th></th><th>Erststimmen</th><th>Zweitstimmen</th><th>Stimmen</th>", 2.0},
      {"landtag", "<th></th><th>Landesstimmen</th><th>Zweitstimmen</th><th>Listenstimmen</th>", 3.0},
      {"landtag", "<th></th><th>Stimmen</th><th>Landesstimmen</th><th>Gesamt</th>", 2.0},
      {"europawahl", "<th></th><th>Anteil</th><th>Stimmen</th><th>Stimmen</th>", 2.0},
      {"kommunal", "<th></th><th>Anteil</th><th>Anteil</th><th>Anteil</th>", 1.0},
  };
  for (const auto& c : cases) {
    const OfficialResultRows rows = parse_official_detail_results_html(detail_table(top, c.votes, metrics, body),
                                                         detail_page(c.election_type, 2021, ""), {});
    ASSERT_EQ(rows.size(), 1u) << c.votes;
    EXPECT_EQ(rows[0].percent, c.percent) << c.election_type << " " << c.votes;
  }
}

TEST(DetailParserTest, DatesFromThePageTheLookupOrTheYear) {
  const std::string html = detail_table("<th>Bundestagswahl 2021 (26.9.)</th><th>Wahl 2021</th>", "<th></th><th>Zweit</th>",
                                        "<th></th><th>%</th>", "<tr><td>SPD</td><td>25,7</td></tr><tr><td>a</td></tr><tr><td>b</td></tr>");
  const ElectionDateLookup lookup{{{"bundestag", "Bayern", 2021}, "2021-09-26"}};
  // The page's own date comes first, then the lookup by type, area and year, then 1 January with
  // the precision "year". A page date of 1 January also counts as a year alone. The "26.9." in the
  // heading is not used: without page date and lookup the result is 2021-01-01.
  const struct {
    int year;
    std::string publication_date;
    ElectionDateLookup lookup;
    std::string row;
  } cases[] = {
      {2021, "2021-09-27", lookup, "SPD|SPD|2021|2021|2021-09-27|day|25.7|null\n"},
      {2021, "", lookup, "SPD|SPD|2021|2021|2021-09-26|day|25.7|null\n"},
      {2021, "", {}, "SPD|SPD|2021|2021|2021-01-01|year|25.7|null\n"},
      {2021, "2021-01-01", {}, "SPD|SPD|2021|2021|2021-01-01|year|25.7|null\n"},
      {0, "", lookup, "SPD|SPD|2021|2021|2021-09-26|day|25.7|null\n"},  // no year: the column's
      {2017, "", lookup, ""},                                          // no column for the year
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(parse_official_detail_results_html(html, detail_page("bundestag", c.year, c.publication_date),
                                                         c.lookup)),
              c.row)
        << c.year << " " << c.publication_date;
  }
}

TEST(DetailParserTest, TheFirstTableWithAShareColumnDecidesAlone) {
  // Has a share column for the right year, but both its rows are skipped as turnout and source
  // note. That settles the result as empty, and the CSU and SPD rows of the later table are not
  // read.
  const std::string deciding = detail_table("<th></th><th>Landtagswahl 2023</th>", "<th></th><th>Stimmen</th>",
                                            "<th></th><th>%</th>",
                                            "<tr><td>Wähler</td><td>73,3</td></tr><tr><td>Quelle</td><td>1,0</td></tr>");
  const std::string later = detail_table("<th></th><th>Landtagswahl 2023</th>", "<th></th><th>Stimmen</th>",
                                         "<th></th><th>%</th>",
                                         "<tr><td>CSU</td><td>37,0</td></tr><tr><td>SPD</td><td>8,4</td></tr>");
  // Holds the year and a percent sign, but two rows leave no space for header lines and results;
  // such a table is passed over and the search goes on.
  const std::string too_short = "<table><tr><td>Landtagswahl 2023</td></tr><tr><td>%</td></tr></table>";
  const OfficialPageRow page = detail_page("landtag", 2023, "2023-10-08");
  EXPECT_EQ(parse_official_detail_results_html(too_short + later, page, {}).size(), 2u);
  EXPECT_TRUE(parse_official_detail_results_html(deciding + later, page, {}).empty());
}

TEST(DetailParserTest, TheHeaderMayStartBelowTheTop) {
  // The two title lines have one cell and no year, so the header is taken from the "Landtagswahl
  // 2023" row on. "in %" counts as a share mark although the sign does not stand alone.
  const std::string html =
      "<table><tr><td>Vorläufiges Ergebnis</td></tr><tr><td>Stand 9. Oktober</td></tr>"
      "<tr><th></th><th>Landtagswahl 2023</th></tr><tr><th></th><th>Landesstimmen</th></tr>"
      "<tr><th></th><th>in %</th></tr><tr><td>CSU</td><td>37,0</td></tr></table>";
  EXPECT_EQ(summary(parse_official_detail_results_html(html, detail_page("landtag", 2023, "2023-10-08"), {})),
            "CSU|CSU|2023|2023|2023-10-08|day|37.0|null\n");
}

}  // namespace
}  // namespace stimmwaage::cache
