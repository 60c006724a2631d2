// The official results store: what the refresh writes, and the readers that must never reach
// the polling site (the site data export and the page manifest's watch list).

#include "cache/official/official_results_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cache/export/site_data_export.hpp"
#include "cache/monitor/watched_official_pages.hpp"
#include "cache/official/official_results_build.hpp"
#include "cache/store/database.hpp"
#include "cache/store/json_store.hpp"
#include "cache/test_settings.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/temp_dir.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/text_parsing.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"
#include "support/patterns.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;

const fs::path EXPECTED = fs::path(STIMMWAAGE_TEST_DATA_DIR) / "expected" / "official";

// Builds the smallest observation that counts as an election result; fields not set here keep
// their defaults. The row kind and the date matter most, since these rows are where the store gets
// its election dates: a row dated 2025-02-23 gives year 2025 for its election type and
// jurisdiction.
scrape::Observation election_result(std::int64_t id, std::string election_type, std::string jurisdiction,
                                    std::string date) {
  scrape::Observation observation;
  observation.observation_id = id;
  observation.url = "https://www.stimmwaage.example/umfragen/";
  observation.page_kind = scrape::PageKind::bundestag_overview;
  observation.election_type = std::move(election_type);
  observation.jurisdiction = std::move(jurisdiction);
  observation.row_kind = scrape::RowKind::election_result;
  observation.publication_date = std::move(date);
  observation.raw_meta_json = "{}";
  return observation;
}

// Every file below the site folder by its path, the export's time stamps fixed.
std::map<std::string, std::string> site_files(const RuntimePaths& paths) {
  // Matches the time stamp with or without a space after the colon, so compact and indented JSON
  // are both covered. Only the first match in a file is replaced. Without this, two exports made
  // at different seconds would never compare equal.
  static const support::Pattern generated(R"("generated_at": ?"[^"]*")");
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(paths.site_dir)) {
    if (!entry.is_regular_file()) continue;
    std::string text = support::read_file(entry.path());
    if (const auto match = generated.search(text)) text.replace(match->begin(), match->end() - match->begin(), "T");
    // The key is the path relative to the site folder, so a file that is added, missing or moved
    // shows up as a difference, not just changed content.
    files[fs::relative(entry.path(), paths.site_dir).string()] = std::move(text);
  }
  return files;
}

// Runs the store against a mirrored polling site, whose request list lets a test prove that a
// reader made no request. Each test gets its own temporary root with a small poll database. The
// members depend on their order: paths_ is derived from dir_, so dir_ must be declared first.
// site() is already called while the fixture is constructed, before SetUp runs.
class OfficialResultsStoreTest : public testing::MirrorSiteTest {
 protected:
  void SetUp() override {
    MirrorSiteTest::SetUp();
    // Two elections of one parliament and one of another, given newest first, so that the
    // ascending order of the stored dates can be told apart from the order of input.
    write_database({election_result(1, "bundestag", "Deutschland", "2025-02-23"),
                    election_result(2, "bundestag", "Deutschland", "2021-09-26"),
                    election_result(3, "landtag", "Bayern", "2023-10-08")});
    // The site folder exists, so that no shipped site is copied in.
    fs::create_directories(paths_.site_data_dir);
  }
  void TearDown() override {
    // Takes back the request limit that a test may have set with stop_after(0), and does so before
    // the base class tears down.
    mirror().stop_after(std::nullopt);
    MirrorSiteTest::TearDown();
  }

  // Fills only the observations; the other tables get empty lists. A test calls it a second time
  // to stand for a scrape that changed the election dates after the last refresh.
  void write_database(const std::vector<scrape::Observation>& observations) {
    fs::create_directories(paths_.data_dir);
    scrape::write_sqlite({}, {}, observations, {}, {}, paths_.database_path);
  }
  // Opens a new read-only connection on each call, so a database rewritten in the middle of a test
  // is seen. The rows come from the store if it fits the database, and otherwise from the cached
  // pages.
  Json stored() {
    support::Database connection(paths_.database_path, support::Database::Mode::read_only);
    return to_json(stored_official_results(paths_, site(), connection));
  }
  std::string published() const { return support::read_file(paths_.site_data_dir / "official_results.json"); }

  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
  Settings settings_ = testing::settings_for(site());
};

TEST_F(OfficialResultsStoreTest, TheRefreshStoresTheRowsWithTheDatesThatDatedThemAndTheExportPublishesThemAsTheyAre) {
  // The refresh returns the rows it has just stored, which is why the result can be compared with
  // the rows member of the file further down.
  const Json rows = to_json(refresh_official_results(paths_, site()));
  ASSERT_FALSE(rows.empty());
  const Json store = read_json(official_results_store_path(paths_), nullptr);
  std::vector<std::string> members;
  for (const auto& item : store.items()) members.push_back(item.key());
  // The names are compared as a list, so their order in the file is checked along with their
  // presence.
  EXPECT_EQ(members, (std::vector<std::string>{"format", "built_at", "election_dates", "rows"}));
  EXPECT_EQ(store["format"], 1);
  // The dates are sorted, not kept in database order: Bundestag 2021 comes before 2025 although
  // SetUp writes 2025 first, and the Landtag entry follows. The year is the one in the date, so
  // 2023-10-08 is listed under 2023.
  EXPECT_EQ(store["election_dates"],
            Json::parse(R"([{"election_type": "bundestag", "jurisdiction": "Deutschland", "year": 2021, "date": "2021-09-26"},
                            {"election_type": "bundestag", "jurisdiction": "Deutschland", "year": 2025, "date": "2025-02-23"},
                            {"election_type": "landtag", "jurisdiction": "Bayern", "year": 2023, "date": "2023-10-08"}])"));
  EXPECT_EQ(store["rows"], rows);
  EXPECT_EQ(paths_.cache_dir / "official_results.json", official_results_store_path(paths_));

  export_site_data(paths_, settings_);
  support::Database connection(paths_.database_path, support::Database::Mode::read_only);
  // Compares the published file with rows built afresh, not with the store, so an error that store
  // and export shared would still be noticed.
  EXPECT_EQ(support::parse_json(published()).value(), to_json(build_official_results(paths_, site(), connection)));
}

// The export and the watch list read the store; with the polling site gone they give the same.
TEST_F(OfficialResultsStoreTest, WithTheSiteUnreachableTheExportWritesTheSameFilesAndMakesNoRequest) {
  refresh_official_results(paths_, site());
  export_site_data(paths_, settings_);
  const auto before = site_files(paths_);
  const OfficialPageRows watched = watched_official_page_rows(paths_, site());
  // The catalogue has 18 overview pages, as the manifest test counts them, so a larger number
  // shows that detail pages are in the list. Otherwise the comparison after the cut-off would say
  // nothing about them.
  ASSERT_GT(watched.size(), 18u) << "detail pages are watched";

  // The count is taken after the refresh, which may fetch pages, and before the limit is set. From
  // here on it must not move.
  const std::size_t requests = mirror().requests().size();
  mirror().stop_after(0);
  // What the last export wrote plays no part.
  support::write_file_atomically(paths_.site_data_dir / "official_results.json", "[]");
  export_site_data(paths_, settings_);
  EXPECT_EQ(site_files(paths_), before);
  EXPECT_EQ(watched_official_page_rows(paths_, site()), watched);
  EXPECT_EQ(mirror().requests().size(), requests);
}

// A root from before the store, or a database rewritten since the refresh: the rows are made
// from the cached pages, as the refresh would make them, without a request.
TEST_F(OfficialResultsStoreTest, WithoutACurrentStoreTheRowsAreBuiltFromTheCachedPagesAlone) {
  // Goes through three states in turn: no store file, a store whose election dates no longer match
  // the database, and a store with another format number. Each must give the rows a refresh would
  // give.
  const Json refreshed = to_json(refresh_official_results(paths_, site()));
  const OfficialPageRows watched = watched_official_page_rows(paths_, site());
  const std::size_t requests = mirror().requests().size();

  fs::remove(official_results_store_path(paths_));
  EXPECT_EQ(stored(), refreshed);
  export_site_data(paths_, settings_);
  EXPECT_EQ(support::parse_json(published()).value(), refreshed);
  EXPECT_FALSE(fs::exists(official_results_store_path(paths_))) << "only the refresh writes the store";
  EXPECT_EQ(watched_official_page_rows(paths_, site()), watched) << "the published rows until the first refresh";
  EXPECT_EQ(mirror().requests().size(), requests);

  // Writes the store again, because the next step needs a store that exists but is out of date.
  refresh_official_results(paths_, site());
  const std::size_t after_refresh = mirror().requests().size();
  // Drops the 2021 election and moves the Bavarian one from 2023-10-08 to 2023-09-30. The dates
  // kept in the store now differ from those in the database, so its rows may no longer be used.
  write_database({election_result(1, "bundestag", "Deutschland", "2025-02-23"),
                  election_result(3, "landtag", "Bayern", "2023-09-30")});
  const Json redated = stored();
  EXPECT_NE(redated, refreshed);
  for (const Json& row : redated) {
    // Rows of this one election must carry the new date, which shows that they were dated again
    // and not taken from the old store.
    if (row["jurisdiction"] == "Bayern" && row["year"] == 2023) {
      EXPECT_EQ(row["publication_date"], "2023-09-30");
    }
  }
  EXPECT_EQ(mirror().requests().size(), after_refresh) << "no request until the next refresh";
  // This refresh has to come after the request count was checked, as it is allowed to fetch. It
  // also brings the store up to date with the changed database.
  EXPECT_EQ(redated, to_json(refresh_official_results(paths_, site())));

  // A store of another layout counts as none.
  write_json(official_results_store_path(paths_), Json{{"format", 2}, {"rows", Json::array()}});
  EXPECT_EQ(stored(), redated);
}

// Rows read back from the store go out as they were read: whole seats stay whole and real ones
// real, missing numbers null, and only detail rows carry source_detail.
TEST_F(OfficialResultsStoreTest, StoredRowsArePublishedAsTheyWereRead) {
  // A real refresh comes first so that the format and the election dates fit the database. Only
  // the rows are then swapped; a store made up entirely by hand could be passed over as out of
  // date.
  refresh_official_results(paths_, site());
  Json store = read_json(official_results_store_path(paths_), nullptr);
  // Each row holds a different edge case: whole seats (120); a null percent with real seats
  // (709.0) and empty texts; and a percent of 0.0, which must not turn into null, with null seats
  // and the source_detail flag.
  const Json rows = Json::parse(R"json([
    {"election_type": "bundestag", "jurisdiction": "Deutschland", "year": 2025, "year_label": "2025 (23. Feb.)",
     "publication_date": "2025-02-23", "date_precision": "day", "party": "SPD", "party_original": "SPD",
     "percent": 16.4, "seats": 120, "url": "https://www.stimmwaage.example/ergebnisse/bundestag.htm",
     "source_title": "Offizielle Wahlergebnisse Bundestag"},
    {"election_type": "bundestag", "jurisdiction": "Deutschland", "year": 2021, "year_label": "2021",
     "publication_date": "2021-01-01", "date_precision": "year", "party": "Sonstige", "party_original": "Sonst.",
     "percent": null, "seats": 709.0, "url": "", "source_title": ""},
    {"election_type": "landtag", "jurisdiction": "Bayern", "year": 2023, "year_label": "2023",
     "publication_date": "2023-10-08", "date_precision": "day", "party": "ÖDP", "party_original": "ÖDP²",
     "percent": 0.0, "seats": null, "url": "https://www.stimmwaage.example/news/x.html", "source_title": "x",
     "source_detail": true}])json");
  store["rows"] = rows;
  write_json(official_results_store_path(paths_), store);
  // Compares the text and not the values, because 709 and 709.0 are equal as numbers but are
  // written differently.
  EXPECT_EQ(stored().dump(), rows.dump());
  export_site_data(paths_, settings_);
  EXPECT_EQ(support::parse_json(published()).value().dump(), rows.dump());
}

// With no database there are no election dates to put on the rows, so the refresh returns an empty
// list before it asks the site for anything, and leaves no empty store behind.
TEST_F(OfficialResultsStoreTest, WithoutAPollDatabaseTheRefreshWritesNothing) {
  fs::remove(paths_.database_path);
  const std::size_t requests = mirror().requests().size();
  EXPECT_TRUE(refresh_official_results(paths_, site()).empty());
  EXPECT_FALSE(fs::exists(official_results_store_path(paths_)));
  EXPECT_EQ(mirror().requests().size(), requests);
}

}  // namespace
}  // namespace stimmwaage::cache
