/*
 * Pins the completeness report that build_official_completeness makes from the files in the cache
 * folder and the result rows handed in. The report lists area checks first, then overview pages,
 * then detail pages, and the tests reach into it by index or by page address. cache() decides
 * which files exist and row() supplies the values, so the two can be varied apart from each other.
 */
#include "cache/export/official_completeness.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "cache/monitor/catalogue.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"
#include "support/site_address.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;

const support::SiteAddress SITE = support::site_address_from("https://www.umfragen.example");

// Takes the path without a leading slash, since the base already ends in one; page_row() compares
// whole addresses.
std::string site(std::string_view path) { return SITE.base_with_slash + std::string(path); }

OfficialResultRow row(std::string_view url, std::string_view election_type, std::string_view jurisdiction, int year,
                      std::string_view party) {
  // Percent and seats keep their defaults, so the counts asserted below rest on which rows exist
  // and not on their numbers.
  OfficialResultRow row;
  row.election_type = election_type;
  row.jurisdiction = jurisdiction;
  row.year = year;
  row.party = party;
  row.url = site(url);
  return row;
}

class OfficialCompletenessTest : public ::testing::Test {
 protected:
  // The stored page holds no results; the builder gets those as rows, so for these checks the file
  // merely has to exist at the path derived from the address.
  void cache(std::string_view path) {
    support::write_file_atomically(official_cache_path(paths_, SITE, site(path)), "<html></html>");
  }
  // The completeness row of a page, by its address.
  static Json page_row(const Json& rows, std::string_view path) {
    for (const Json& found : rows) {
      if (found["url"] == site(path)) return found;
    }
    // Marks the test as failed without ending it; the caller goes on with an empty value.
    ADD_FAILURE() << "no row for " << path;
    return {};
  }

  // Must stay ahead of paths_: members are initialised in the order of declaration, and paths_ is
  // built from dir_.path().
  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
};

TEST_F(OfficialCompletenessTest, WithoutRowsEveryAreaIsMissing) {
  cache("ergebnisse/bayern.htm");
  const Json rows = build_official_completeness(paths_, SITE, {});
  // Three area rows (bundestag, europawahl, landtag), 18 overview pages and one detail page, in
  // that order; the indexes 0 to 3 and back() below depend on it.
  ASSERT_EQ(rows.size(), 3u + 18u + 1u);
  EXPECT_EQ(rows[0].dump(),
            Json({{"check_type", "Gebiete"},
                  {"page_type", "Uebersicht"},
                  {"status", "Gebiet fehlt"},
                  {"election_type", "bundestag"},
                  {"jurisdiction", "Alle"},
                  {"year", ""},
                  {"expected_parties", ""},
                  {"found_parties", ""},
                  {"missing_parties", ""},
                  {"expected_years", ""},
                  {"found_years", ""},
                  {"missing_years", ""},
                  {"expected_jurisdictions", "Deutschland"},
                  {"found_jurisdictions", ""},
                  {"missing_jurisdictions", "Deutschland"},
                  {"url", ""},
                  {"note", "Prueft, ob zu jedem erwarteten Wahlgebiet mindestens Ergebniswerte vorhanden sind."}})
                .dump());
  EXPECT_EQ(rows[1]["election_type"], "europawahl");
  EXPECT_EQ(rows[2]["election_type"], "landtag");
  EXPECT_EQ(rows[2]["missing_jurisdictions"],
            "Baden-Württemberg, Bayern, Berlin, Brandenburg, Bremen, Hamburg, Hessen, Mecklenburg-Vorpommern, "
            "Niedersachsen, Nordrhein-Westfalen, Rheinland-Pfalz, Saarland, Sachsen, Sachsen-Anhalt, "
            "Schleswig-Holstein, Thüringen");
  EXPECT_EQ(rows[3]["status"], "Datei fehlt");
  EXPECT_EQ(rows[3]["expected_parties"], 0);
  EXPECT_EQ(rows[3]["found_parties"], 0);
  // The file exists but no row names it, which is a state of its own next to "Datei fehlt".
  EXPECT_EQ(page_row(rows, "ergebnisse/bayern.htm")["status"], "keine Werte");
  const Json& detail = rows.back();
  EXPECT_EQ(detail.dump(),
            Json({{"check_type", "Wahlseite"},
                  {"page_type", "Detail"},
                  {"status", "nicht im Cache"},
                  {"election_type", "bundestag"},
                  {"jurisdiction", "Deutschland"},
                  {"year", 2025},
                  {"expected_parties", 0},
                  {"found_parties", 0},
                  {"missing_parties", ""},
                  {"expected_years", 2025},
                  {"found_years", ""},
                  {"missing_years", "2025"},
                  {"expected_jurisdictions", "Deutschland"},
                  {"found_jurisdictions", ""},
                  {"missing_jurisdictions", "Deutschland"},
                  {"url", site("news/2025/bundestagswahl-2025.html")},
                  {"note", "Detailseite wird aus Jahr und Wahlgebiet erwartet. Nicht jede erwartete URL muss auf "
                               "umfragen.example tatsaechlich existieren."}})
                .dump());
}

// Expected values are gathered from the rows of the same election type and jurisdiction, whichever
// page they came from; found values come from the page's own rows. The Bayernpartei row and the
// 2013 row belong to detail pages, so the overview page is measured against them and lacks both.
TEST_F(OfficialCompletenessTest, OverviewPagesAreMeasuredAgainstEveryRowOfTheirScope) {
  cache("ergebnisse/bayern.htm");
  cache("news/2023/landtagswahl-bayern-2023.html");
  const OfficialResultRows rows{
      row("ergebnisse/bayern.htm", "landtag", "Bayern", 2023, "CSU"),
      row("ergebnisse/bayern.htm", "landtag", "Bayern", 2023, "SPD"),
      row("ergebnisse/bayern.htm", "landtag", "Bayern", 2018, "CSU"),
      row("news/2023/landtagswahl-bayern-2023.html", "landtag", "Bayern", 2023, "Bayernpartei"),
      row("ergebnisse/bayern.htm", "landtag", "Bayern", 0, "ÖDP"),  // no year: only found, never expected
      row("ergebnisse/hessen.htm", "landtag", "Hessen", 2023, "CDU"),
      row("news/2013/landtagswahl-bayern-2013.html", "landtag", "Bayern", 2013, "CSU"),
      row("ergebnisse/nirgends.htm", "landtag", "Atlantis", 2020, "X"),
  };
  const Json result = build_official_completeness(paths_, SITE, rows);
  const Json bayern = page_row(result, "ergebnisse/bayern.htm");
  // Equal counts do not mean complete: expected is Bayernpartei, CSU, SPD and found is CSU, SPD,
  // ÖDP, three each, yet one expected party is absent.
  EXPECT_EQ(bayern["status"], "teilweise");
  EXPECT_EQ(bayern["expected_parties"], 3);
  EXPECT_EQ(bayern["found_parties"], 3);  // CSU, SPD and the year-less ÖDP
  EXPECT_EQ(bayern["missing_parties"], "Bayernpartei");
  EXPECT_EQ(bayern["expected_years"], "2013, 2018, 2023");
  EXPECT_EQ(bayern["found_years"], "2018, 2023");
  EXPECT_EQ(bayern["missing_years"], "2013");
  // Rows from other pages do not make up for a missing file.
  EXPECT_EQ(page_row(result, "ergebnisse/hessen.htm")["status"], "Datei fehlt");
  // The Hessen row was in the input all along; the status turns because the file now exists. A
  // missing file outranks present values.
  cache("ergebnisse/hessen.htm");
  EXPECT_EQ(page_row(build_official_completeness(paths_, SITE, rows), "ergebnisse/hessen.htm")["status"], "vollstaendig");
  // The area check goes by rows, not files: Hessen counts as found although this report was built
  // before its file was cached. Atlantis is listed as found but fills no gap.
  const Json landtag = result[2];
  EXPECT_EQ(landtag["status"], "Gebiet fehlt");
  EXPECT_EQ(landtag["found_jurisdictions"], "Atlantis, Bayern, Hessen");
  EXPECT_EQ(landtag["missing_jurisdictions"].get<std::string>().find("Bayern"), std::string::npos);
}

TEST_F(OfficialCompletenessTest, DetailPagesCountOnlyTheirOwnRows) {
  cache("news/2023/landtagswahl-bayern-2023.html");
  cache("news/2018/landtagswahl-bayern-2018.html");
  const OfficialResultRows rows{
      row("ergebnisse/bayern.htm", "landtag", "Bayern", 2023, "CSU"),
      row("news/2023/landtagswahl-bayern-2023.html", "landtag", "Bayern", 2023, "Bayernpartei"),
      row("ergebnisse/bayern.htm", "landtag", "Bayern", 2018, "CSU"),
  };
  const Json result = build_official_completeness(paths_, SITE, rows);
  // A detail page expects the parties of its own type, area and year. For 2023 these are
  // Bayernpartei and CSU; the CSU row came from the overview page, so CSU is missing here.
  const Json with_rows = page_row(result, "news/2023/landtagswahl-bayern-2023.html");
  EXPECT_EQ(with_rows["status"], "teilweise");
  EXPECT_EQ(with_rows["missing_parties"], "CSU");
  EXPECT_EQ(with_rows["found_years"], "2023");
  EXPECT_EQ(with_rows["missing_years"], "");
  EXPECT_EQ(with_rows["found_jurisdictions"], "Bayern");
  EXPECT_EQ(with_rows["missing_jurisdictions"], "");
  // Cached, but every party it holds stands in the overview for the same date.
  const Json without = page_row(result, "news/2018/landtagswahl-bayern-2018.html");
  EXPECT_EQ(without["status"], "keine Werte");
  EXPECT_EQ(without["year"], 2018);
  EXPECT_EQ(without["missing_years"], "2018");
  EXPECT_EQ(without["found_jurisdictions"], "");
  EXPECT_EQ(without["missing_jurisdictions"], "Bayern");
}

TEST_F(OfficialCompletenessTest, ListsAreCutAfterTwentyEightValues) {
  OfficialResultRows rows;
  // The letter wraps after 26, giving A0 to Z25, then A26, B27 and C28. Sorted as text, A26 comes
  // before B1 and Z25 is last; as the 29th value it is the one cut, shown as (+1).
  for (int i = 0; i < 29; ++i) {
    rows.push_back(row("news/2025/bundestagswahl-2025.html", "bundestag", "Deutschland", 2025,
                       "Partei " + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i)));
  }
  rows.push_back(row("ergebnisse/bundestag.htm", "bundestag", "Deutschland", 2025, ""));
  const Json overview = page_row(build_official_completeness(paths_, SITE, rows), "ergebnisse/bundestag.htm");
  const std::string missing = overview["missing_parties"];
  EXPECT_TRUE(missing.ends_with(", Partei X23, Partei Y24 ... (+1)")) << missing;
  EXPECT_TRUE(missing.starts_with("Partei A0, Partei A26, Partei B1, ")) << missing;
  EXPECT_EQ(overview["expected_parties"], 30);  // the empty label counts, but is never listed
}

TEST_F(OfficialCompletenessTest, OddRowsReadFromAFileDoNotStopTheChecks) {
  // None of these entries names an election, so no detail page is added and the count stays at 3 +
  // 18 + 1, as with no rows at all.
  const Json rows = Json::array({Json::object(), nullptr, 5, Json{{"year", "2021"}, {"party", 7}}});
  EXPECT_EQ(build_official_completeness(paths_, SITE, official_result_rows_from_json(rows)).size(), 22u);
  EXPECT_EQ(build_official_completeness(paths_, SITE, official_result_rows_from_json(nullptr)).size(), 22u);
}

}  // namespace
}  // namespace stimmwaage::cache
