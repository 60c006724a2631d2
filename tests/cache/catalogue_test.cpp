/*
 * Checks how the pages with official election results are derived: their addresses, ids, titles,
 * dates and cache files. result_row() builds JSON rows, official_result_rows_from_json() turns
 * them into typed rows, and from these come the detail candidates and, with a site address and a
 * set of paths, the page rows. Nothing is fetched. The cache files matter only to the last test,
 * which creates one with touch(); the others work from names alone, so their folders may be empty
 * or missing.
 */
#include "cache/monitor/catalogue.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/site_address.hpp"
#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;

const support::SiteAddress SITE = support::site_address_from("https://www.stimmwaage.example");

// The base already ends in a slash, so paths are normally given without one;
// "/ergebnisse/europa.htm/" below therefore yields a double slash.
std::string site(std::string_view path) { return SITE.base_with_slash + std::string(path); }

// year is a Json value so that a row can also hold null. Without a date the publication_date
// member is left out and not set to null.
Json result_row(std::string_view election_type, std::string_view jurisdiction, Json year,
                std::optional<std::string_view> publication_date = std::nullopt) {
  Json row = {{"election_type", election_type}, {"jurisdiction", jurisdiction}, {"year", year}};
  if (publication_date) row["publication_date"] = *publication_date;
  return row;
}

// Makes the parent folders first, since std::ofstream creates none. The temporary stream closes at
// the end of the statement, so the file is complete for the next call.
void touch(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "<html></html>";
}

TEST(CatalogueTest, CachePathNamesTheFileAfterTheAddressPath) {
  const RuntimePaths paths = runtime_paths_for("/srv/monitor");
  // Slashes at either end are dropped, inner ones become underscores, and .htm becomes .html:
  // "/ergebnisse/europa.htm/" gives "ergebnisse_europa.html". A name without an extension gets
  // none.
  const struct {
    std::string url;
    std::string file;
  } cases[] = {
      {site("ergebnisse/bundestag.htm"), "ergebnisse_bundestag.html"},
      {site("news/2025/bundestagswahl-2025.html"), "news_2025_bundestagswahl-2025.html"},
      {site("/ergebnisse/europa.htm/"), "ergebnisse_europa.html"},
      {site("ergebnisse/liste"), "ergebnisse_liste"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(official_cache_path(paths, SITE, c.url), paths.cache_dir / "official_results" / c.file) << c.url;
  }
}

TEST(CatalogueTest, OverviewRowsFollowTheCatalogueOrder) {
  testing::TempDir dir;
  const RuntimePaths paths = runtime_paths_for(dir.path());
  const OfficialPageRows rows = official_page_rows(paths, SITE);
  // Bundestag, Europe and the 16 states make 18 rows. Ids count up from 9000 by position, so index
  // 17 has 9017. An overview page belongs to no single election, hence year 0 and an empty date.
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[17], (OfficialPageRow{9017, site("ergebnisse/thueringen.htm"), "official_result",
                                       "Offizielle Wahlergebnisse Thüringen",
                                       (paths.official_results_dir / "ergebnisse_thueringen.html").string(),
                                       "landtag", "Thüringen", 0, ""}));
  EXPECT_EQ(rows[0].url, site("ergebnisse/bundestag.htm"));
  EXPECT_EQ(rows[1].url, site("ergebnisse/europa.htm"));
  EXPECT_EQ(rows[9].url, site("ergebnisse/mecklenburg.htm"));
  // The last argument replaces the first id: 100 + index 2 = 102.
  EXPECT_EQ(official_page_rows(paths, SITE, 100)[2].page_id, 102);
}

TEST(CatalogueTest, WithoutResultRowsOnlyTheFixedDetailPageIsExpected) {
  testing::TempDir dir;
  const RuntimePaths paths = runtime_paths_for(dir.path());
  const OfficialPageRows rows = official_detail_page_rows(paths, SITE);
  // The 2025 Bundestag page is listed even without rows and takes the first detail id, 9100.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (OfficialPageRow{9100, site("news/2025/bundestagswahl-2025.html"), "official_result_detail",
                                      "Bundestagswahl 2025 Detailergebnis",
                                      (paths.official_results_dir / "news_2025_bundestagswahl-2025.html").string(),
                                      "bundestag", "Deutschland", 2025, "2025-02-23"}));
}

TEST(CatalogueTest, CandidatesAreDerivedByRuleFromTheElectionsOfTheRows) {
  // Rows as read back from a file, some without the members a candidate needs.
  const OfficialResultRows rows = official_result_rows_from_json(Json::array({
      result_row("landtag", "Bayern", 2023, "2023-10-08"),
      result_row("landtag", "Bayern", 2023, "2023-01-01"),  // a later row of the same election
      result_row("landtag", "Thueringen", 2024),            // the scraper's spelling has no slug
      result_row("landtag", "Thüringen", 2019),
      result_row("bundestag", "Deutschland", 2021, "2021-09-26"),
      result_row("bundestag", "Deutschland", 2025, "2025-01-01"),
      result_row("europawahl", "Deutschland", 2024),
      result_row("europawahl", "Bayern", 2024),
      result_row("bundestag", "Bayern", 2021),
      result_row("kommunal", "Deutschland", 2024),
      result_row("landtag", "", 2024),
      result_row("landtag", "Bremen", 0),
      result_row("landtag", "Hessen", nullptr),
      Json{{"jurisdiction", "Berlin"}, {"year", 2023}},
  }));
  // Five candidates remain of fourteen rows. The fixed 2025 entry keeps its own date against the
  // row's 2025-01-01, the first Bayern row wins over the later one, and a missing date becomes 1
  // January of the year. Rows with an unsuitable type or jurisdiction, or without a usable year,
  // yield nothing.
  const std::vector<OfficialDetailCandidate> expected{
      {"bundestag", "Deutschland", "Bundestagswahl 2025 Detailergebnis", "news/2025/bundestagswahl-2025.html", 2025,
       "2025-02-23"},
      {"bundestag", "Deutschland", "Bundestagswahl 2021 Detailergebnis", "news/2021/bundestagswahl-2021.html", 2021,
       "2021-09-26"},
      {"europawahl", "Deutschland", "Europawahl 2024 Detailergebnis", "news/2024/europawahl-2024.html", 2024,
       "2024-01-01"},
      {"landtag", "Bayern", "Landtagswahl Bayern 2023 Detailergebnis", "news/2023/landtagswahl-bayern-2023.html",
       2023, "2023-10-08"},
      {"landtag", "Thüringen", "Landtagswahl Thüringen 2019 Detailergebnis",
       "news/2019/landtagswahl-thueringen-2019.html", 2019, "2019-01-01"},
  };
  const std::vector<OfficialDetailCandidate> candidates = official_detail_candidates(rows);
  // Must stop the test on a mismatch, as the loop indexes both lists by the expected size.
  ASSERT_EQ(candidates.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(candidates[i], expected[i]) << i << ": " << candidates[i].title << " " << candidates[i].publication_date;
  }
}

TEST(CatalogueTest, ExistingOnlyLeavesOutUncachedPagesWithoutRenumbering) {
  testing::TempDir dir;
  const RuntimePaths paths = runtime_paths_for(dir.path());
  const OfficialResultRows rows = official_result_rows_from_json(Json::array(
      {result_row("bundestag", "Deutschland", 2021, "2021-09-26"), result_row("bundestag", "Deutschland", 2017, "2017-09-24")}));
  const OfficialPageRows all = official_detail_page_rows(paths, SITE, rows);
  ASSERT_EQ(all.size(), 3u);
  // The fixed 2025 page holds 9100, so the 2021 election follows with 9101 and 2017 with 9102.
  EXPECT_EQ(all[1].page_id, 9101);
  EXPECT_EQ(all[1].year, 2021);
  touch(all[1].raw_path);
  // Only the 2021 file exists. Its row keeps 9101 although it is now the first, because ids are
  // given before uncached pages are left out.
  const OfficialPageRows cached = official_detail_page_rows(paths, SITE, rows, true);
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].page_id, 9101);
  EXPECT_EQ(cached[0].url, site("news/2021/bundestagswahl-2021.html"));
  // The same position counted from 500 gives 501.
  EXPECT_EQ(official_detail_page_rows(paths, SITE, rows, true, 500)[0].page_id, 501);
}

}  // namespace
}  // namespace stimmwaage::cache
