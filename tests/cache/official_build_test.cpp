#include "cache/official/official_results_build.hpp"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "cache/monitor/catalogue.hpp"
#include "cache/monitor/site_access.hpp"
#include "cache/official/election_dates.hpp"
#include "cache/official/official_page_source.hpp"
#include "cache/official/official_parsing.hpp"
#include "cache/store/database.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/temp_dir.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/text_parsing.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;
namespace fs = std::filesystem;

const fs::path MIRROR = testing::MirrorServer::default_root();
const fs::path EXPECTED = fs::path(STIMMWAAGE_TEST_DATA_DIR) / "expected" / "official";

scrape::Observation election_result(std::int64_t id, std::string election_type, std::string jurisdiction,
                                    std::string date, scrape::RowKind row_kind = scrape::RowKind::election_result) {
  scrape::Observation observation;
  observation.observation_id = id;
  observation.url = "https://www.stimmwaage.example/umfragen/";
  observation.page_kind = scrape::PageKind::bundestag_overview;
  observation.election_type = std::move(election_type);
  observation.jurisdiction = std::move(jurisdiction);
  observation.row_kind = row_kind;
  observation.publication_date = std::move(date);
  observation.raw_meta_json = "{}";
  return observation;
}

// The poll database as the scraper writes it, with the election results that date the
// official rows: the earliest date of a year counts, states written in ASCII never match.
void write_poll_database(const RuntimePaths& paths) {
  fs::create_directories(paths.data_dir);
  const std::vector<scrape::Observation> observations{
      election_result(1, "bundestag", "Deutschland", "2025-02-23"),
      election_result(2, "bundestag", "Deutschland", "2021-09-26"),
      election_result(3, "bundestag", "Deutschland", "2021-12-01"),
      election_result(4, "bundestag", "Deutschland", "2017-09-24"),
      election_result(5, "europawahl", "Deutschland", "2024-06-09"),
      election_result(6, "landtag", "Bayern", "2023-10-08"),
      election_result(7, "landtag", "Bayern", "2018-10-14"),
      election_result(8, "landtag", "Thueringen", "2024-09-01"),
      election_result(9, "landtag", "Hamburg", "2025-03-02"),
      election_result(10, "landtag", "Bayern", "2013-03-01", scrape::RowKind::poll),
  };
  scrape::write_sqlite({}, {}, observations, {}, {}, paths.database_path);
}

class OfficialBuildTest : public testing::MirrorSiteTest {
 protected:
  void SetUp() override {
    MirrorSiteTest::SetUp();
    write_poll_database(paths_);
  }

  OfficialResultRows build() {
    auto connection = connect(paths_);
    return build_official_results(paths_, site(), connection);
  }

  // Requests made since the test began, other tests' and this test's before it left out.
  std::vector<testing::MirrorRequest> new_requests(std::size_t before) const {
    const auto all = mirror().requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
};

// The golden file names the site by its default address, whatever port the mirror has.
void expect_golden(const Json& actual, const std::string& name) {
  std::string text = support::json_indented(actual, "\n");
  scrape::replace_every(text, testing::mirror_site().base_url(), "https://www.stimmwaage.example");
  const std::string expected = support::read_file(EXPECTED / name);
  if (text != expected) {
    support::write_file_atomically(fs::path(STIMMWAAGE_BINARY_DIR) / (name + ".actual"), text);
  }
  EXPECT_TRUE(text == expected) << "differs from " << (EXPECTED / name) << "; see " << name << ".actual in the build folder";
}

TEST_F(OfficialBuildTest, BuildsTheMergedSortedRowsOfTheMirror) {
  const std::size_t before = mirror().requests().size();
  expect_golden(to_json(build()), "official_results.json");
  const auto requests = new_requests(before);
  ASSERT_FALSE(requests.empty());
  std::size_t overview_requests = 0;
  for (const auto& request : requests) {
    EXPECT_EQ(request.user_agent, MONITOR_USER_AGENT) << request.path;
    overview_requests += request.path.starts_with("/ergebnisse/") ? 1 : 0;
  }
  EXPECT_EQ(overview_requests, OFFICIAL_RESULT_PAGES.size());
  // One client for the whole build, which keeps its connection.
  std::set<int> connections;
  for (const auto& request : requests) connections.insert(request.client_port);
  EXPECT_EQ(connections.size(), 1u);
}

// The merge and sort rules on the rows they decide, so that a change of the golden file
// shows which rule moved.
TEST_F(OfficialBuildTest, MergeKeepsOverviewRowsAndRowsWithSeats) {
  const Json rows = to_json(build());
  const auto find = [&rows](std::string_view jurisdiction, int year, std::string_view party) {
    Json found = Json::array();
    for (const Json& row : rows) {
      if (row["jurisdiction"] == jurisdiction && row["year"] == year && row["party"] == party) found.push_back(row);
    }
    return found;
  };
  // Hamburg lists 2025 twice; the row with seats replaces the one without.
  const Json spd = find("Hamburg", 2025, "SPD");
  ASSERT_EQ(spd.size(), 1u);
  EXPECT_EQ(spd[0]["seats"], 45);
  EXPECT_EQ(spd[0]["percent"], 33.5);
  EXPECT_EQ(spd[0]["year_label"], "2025 (2. März)");
  // The overview row wins over the detail row of the same party and date...
  const Json afd = find("Deutschland", 2025, "AfD");
  ASSERT_EQ(afd.size(), 1u);
  EXPECT_FALSE(afd[0].contains("source_detail"));
  EXPECT_EQ(afd[0]["seats"], 152);
  // ...and the detail page adds the parties the overview does not list.
  const Json volt = find("Deutschland", 2025, "Volt");
  ASSERT_EQ(volt.size(), 1u);
  EXPECT_EQ(volt[0]["source_detail"], true);
  EXPECT_EQ(volt[0]["url"], mirror().url("/news/2025/bundestagswahl-2025.html"));
  // The poll database names the state "Thueringen": no date for "Thüringen".
  const Json thueringen = find("Thüringen", 2024, "AfD");
  ASSERT_EQ(thueringen.size(), 1u);
  EXPECT_EQ(thueringen[0]["publication_date"], "2024-01-01");
  EXPECT_EQ(thueringen[0]["date_precision"], "year");
  EXPECT_EQ(find("Bayern", 2023, "CSU")[0]["publication_date"], "2023-10-08");
  // Sorted by type, jurisdiction, newest year first, then party by code point.
  std::vector<std::string> order;
  for (const Json& row : rows) {
    if (row["election_type"] == "bundestag" && row["year"] == 2025) order.push_back(row["party"]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"AfD", "BSW", "Bündnis Deutschland", "CDU", "CDU/CSU", "CSU",
                                             "Die PARTEI", "FDP", "FREIE WÄHLER", "GRUENE", "LINKE", "MLPD",
                                             "SONSTIGE", "SPD", "SSW", "Tierschutzpartei", "Volt", "ÖDP"}));
  EXPECT_EQ(rows.front()["election_type"], "bundestag");
  EXPECT_EQ(rows.front()["year"], 2025);
  EXPECT_EQ(rows.back()["jurisdiction"], "Thüringen");
  EXPECT_EQ(rows.back()["year"], 2019);
}

TEST_F(OfficialBuildTest, WithEveryPageCachedTheBuildMakesNoRequest) {
  const OfficialResultRows first = build();
  // Detail pages that the site does not have leave no file and would be asked for again.
  int missing = 0;
  for (const OfficialPageRow& page : official_detail_page_rows(paths_, site(), first)) {
    const fs::path file = page.raw_path;
    if (fs::exists(file)) continue;
    ++missing;
    support::write_file_atomically(file, "");
  }
  EXPECT_GT(missing, 0);
  const std::size_t before = mirror().requests().size();
  const OfficialResultRows second = build();
  EXPECT_EQ(new_requests(before).size(), 0u);
  EXPECT_EQ(to_json(second), to_json(first));
}

TEST_F(OfficialBuildTest, ADetailPageAnsweringWithAnErrorLeavesNoCacheFile) {
  const std::string path = touch("/news/2025/bundestagswahl-2025.html");
  mirror().fail_with(path, 404);
  const OfficialResultRows rows = build();
  EXPECT_FALSE(fs::exists(paths_.official_results_dir / "news_2025_bundestagswahl-2025.html"));
  EXPECT_TRUE(fs::exists(paths_.official_results_dir / "news_2021_bundestagswahl-2021.html"));
  EXPECT_TRUE(fs::exists(paths_.official_results_dir / "ergebnisse_bundestag.html"));
  for (const OfficialResultRow& row : rows) EXPECT_NE(row.url, mirror().url(path)) << to_json(row).dump();
}

TEST(ElectionDateLookupTest, TheEarliestResultDateOfEachYearByExactNames) {
  testing::TempDir dir;
  const RuntimePaths paths = runtime_paths_for(dir.path());
  write_poll_database(paths);
  auto connection = connect(paths);
  const ElectionDateLookup lookup = election_date_lookup(connection);
  EXPECT_EQ(lookup.at({"bundestag", "Deutschland", 2021}), "2021-09-26");
  EXPECT_EQ(lookup.at({"landtag", "Thueringen", 2024}), "2024-09-01");
  EXPECT_FALSE(lookup.contains({"landtag", "Thüringen", 2024}));
  EXPECT_FALSE(lookup.contains({"landtag", "Bayern", 2013}));  // a poll, not a result
  EXPECT_EQ(lookup.size(), 8u);
}

TEST(ElectionDateLookupTest, AResultDateWithoutAYearIsABrokenDatabase) {
  testing::TempDir dir;
  const RuntimePaths paths = runtime_paths_for(dir.path());
  fs::create_directories(paths.data_dir);
  scrape::write_sqlite({}, {}, {election_result(1, "landtag", "Bayern", "08.10.2023")}, {}, {}, paths.database_path);
  auto connection = connect(paths);
  EXPECT_THROW(election_date_lookup(connection), std::runtime_error);
}

}  // namespace
}  // namespace stimmwaage::cache
