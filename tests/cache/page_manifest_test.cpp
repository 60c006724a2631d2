// The page manifest built from the poll database, keeping what it knew of each page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cache/monitor/catalogue.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/store/database.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/store/settings.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"
#include "support/digest.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;
using ::testing::ElementsAre;

// Builds manifests from a hand-made pages table in a temporary root. No web server is needed,
// since digests are taken from files on disk. Pages with an id below 9000 come from the table, and
// those from 9000 up come from the official catalogue.
class PageManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(paths_.data_dir);
    // The rows go in as 3, 1, 2, 4, so a manifest listing 1 before 3 does not simply repeat the
    // order of insertion. Pages 2 and 4 have kinds that the manifest does not watch.
    connect(paths_).exec(R"sql(
      CREATE TABLE pages (page_id INTEGER PRIMARY KEY, url TEXT, kind TEXT, title TEXT, fetched_at TEXT, raw_path TEXT);
      INSERT INTO pages VALUES (3, 'https://s.example/umfragen/forsa.htm', 'bundestag_institute', 'Forsa', NULL,
                                'data/raw_html/umfragen_forsa.html');
      INSERT INTO pages VALUES (1, 'https://s.example/umfragen/', 'bundestag_overview', 'Sonntagsfrage', NULL,
                                'data/raw_html/umfragen.html');
      INSERT INTO pages VALUES (2, 'https://s.example/umfragen/landtage/', 'landtag_index', 'Landtage', NULL, 'x');
      INSERT INTO pages VALUES (4, 'https://s.example/umfragen/faq.htm', 'other', 'FAQ', NULL, 'y');
    )sql");
    // This is the stored copy that raw_path of page 1 names. Page 3 gets none, so the tests cover
    // both a page with a digest and one without.
    support::write_file_atomically(paths_.data_dir / "raw_html" / "umfragen.html", "<html>overview</html>");
  }
  // The poll pages; the official pages of the catalogue follow them.
  std::vector<std::string> urls(const Json& manifest) const {
    std::vector<std::string> result;
    for (const Json& page : manifest["pages"]) {
      // The official pages are left out here so that the tests of the poll pages do not depend on
      // the size of the catalogue.
      if (page["page_id"].get<int>() < 9000) result.push_back(page["url"]);
    }
    return result;
  }

  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
  // The lambda is called at once, so the site address is set when the fixture is constructed. The
  // remaining settings keep their defaults, and the expected poll interval relies on that.
  Settings settings_ = [] {
    Settings chosen;
    chosen.site = support::site_address_from("https://s.example");
    return chosen;
  }();
};

TEST_F(PageManifestTest, AFreshManifestWatchesThePollPagesWithTheirStoredDigests) {
  const Json manifest = to_json(create_manifest(paths_, settings_));
  // The returned manifest and the file on disk must be the same, as later runs start from the
  // file.
  EXPECT_EQ(read_json(paths_.manifest_path, Json()), manifest);
  // 10800 seconds are three hours, the default when the settings name no other interval.
  EXPECT_EQ(manifest["poll_interval_seconds"], 10800);
  EXPECT_THAT(urls(manifest), ElementsAre("https://s.example/umfragen/", "https://s.example/umfragen/forsa.htm"));
  const Json& overview = manifest["pages"][0];
  // Comparing the dumped text pins the order of the members as well as their values. A new page
  // starts enabled, with the status baseline and no check or change times.
  EXPECT_EQ(overview.dump(),
            Json({{"page_id", 1},
                  {"url", "https://s.example/umfragen/"},
                  {"kind", "bundestag_overview"},
                  {"title", "Sonntagsfrage"},
                  {"enabled", true},
                  {"raw_path", "data/raw_html/umfragen.html"},
                  {"last_hash", support::sha256_bytes("<html>overview</html>")},
                  {"last_checked_at", nullptr},
                  {"last_changed_at", nullptr},
                  {"last_status", "baseline"}})
                .dump());
  // No stored copy, no digest yet.
  EXPECT_TRUE(manifest["pages"][1]["last_hash"].is_null());
}

// Changes a manifest on disk as monitoring or a user would, then builds it again. State is carried
// over for pages still in the database, while the list of pages itself comes from the database.
TEST_F(PageManifestTest, KnownPagesKeepTheirStateAndGonePagesDropOut) {
  Json manifest = to_json(create_manifest(paths_, settings_));
  Json& forsa = manifest["pages"][1];
  forsa["enabled"] = false;
  forsa["last_hash"] = std::string(64, 'a');
  forsa["last_checked_at"] = "2025-01-01T00:00:00Z";
  forsa["last_status"] = "HTTP 200";
  manifest["pages"][0]["last_hash"] = "";  // an empty digest is taken from the stored copy again
  // This page has no row in the database, so it must disappear even though it has a digest.
  manifest["pages"].push_back({{"url", "https://s.example/umfragen/alt.htm"}, {"last_hash", std::string(64, 'b')}});
  manifest["extra"] = "not kept";
  // create_manifest finds the earlier state in this file, so the edits count only once they are
  // written.
  write_json(paths_.manifest_path, manifest);

  const Json rebuilt = to_json(create_manifest(paths_, settings_));
  EXPECT_THAT(urls(rebuilt), ElementsAre("https://s.example/umfragen/", "https://s.example/umfragen/forsa.htm"));
  EXPECT_FALSE(rebuilt.contains("extra"));
  EXPECT_EQ(rebuilt["pages"][0]["last_hash"], support::sha256_bytes("<html>overview</html>"));
  const Json& kept = rebuilt["pages"][1];
  // A page that was switched off stays off; if the flag were lost, a rebuild would quietly start
  // checking the page again.
  EXPECT_EQ(kept["enabled"], false);
  EXPECT_EQ(kept["last_hash"], std::string(64, 'a'));
  EXPECT_EQ(kept["last_checked_at"], "2025-01-01T00:00:00Z");
  EXPECT_EQ(kept["last_status"], "HTTP 200");
}

TEST_F(PageManifestTest, TheOfficialPagesFollowWithDetailPagesOnlyOnceCached) {
  // Collects the ids from 9000 up in manifest order, so the first and last id also show how the
  // catalogue is arranged.
  const auto official = [](const Json& manifest) {
    std::vector<int> ids;
    for (const Json& page : manifest["pages"]) {
      if (page["page_id"].get<int>() >= 9000) ids.push_back(page["page_id"]);
    }
    return ids;
  };
  const Json manifest = to_json(create_manifest(paths_, settings_));
  const std::vector<int> overview_ids = official(manifest);
  // Eighteen overview pages are numbered without a gap from 9000, which makes the last one 9000 +
  // 17 = 9017.
  ASSERT_EQ(overview_ids.size(), 18u);
  EXPECT_EQ(overview_ids.front(), 9000);
  EXPECT_EQ(overview_ids.back(), 9017);
  // The two poll pages take indexes 0 and 1, so the catalogue starts at index 2 and its last
  // entry, with offset 17, is at index 19.
  const Json& thueringen = manifest["pages"][2 + 17];
  EXPECT_EQ(thueringen["title"], "Offizielle Wahlergebnisse Thüringen");
  EXPECT_EQ(thueringen["kind"], "official_result");
  EXPECT_EQ(thueringen["last_status"], "baseline");
  EXPECT_TRUE(thueringen["last_hash"].is_null());

  // The fixed 2025 Bundestag detail page joins once its cache file exists.
  const OfficialPageRow detail = official_detail_page_rows(paths_, settings_.site)[0];
  // The existence of this file is what lets the page in: the count rises from 18 to 19. Its
  // content also gives the digest expected below.
  support::write_file_atomically(detail.raw_path, "<html>2025</html>");
  const Json with_detail = to_json(create_manifest(paths_, settings_));
  ASSERT_EQ(official(with_detail).size(), 19u);
  const Json& entry = with_detail["pages"].back();
  // Detail pages have their own range of ids starting at 9100, apart from the overview pages, and
  // come last in the manifest.
  EXPECT_EQ(entry["page_id"], 9100);
  EXPECT_EQ(entry["kind"], "official_result_detail");
  EXPECT_EQ(entry["last_hash"], support::sha256_bytes("<html>2025</html>"));
  EXPECT_FALSE(entry.contains("year")) << "the manifest keeps only its own members";
}

TEST_F(PageManifestTest, WithoutAPollDatabaseTheBuildFailsNamingIt) {
  fs::remove(paths_.database_path);
  // The exception is caught by hand because its message is checked too. FAIL covers the case that
  // nothing is thrown.
  try {
    create_manifest(paths_, settings_);
    FAIL() << "built a manifest without a database";
  } catch (const MissingDatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), "Missing database: " + paths_.database_path.string());
  }
  // Opening an SQLite database in the usual way creates an empty file when there is none. A failed
  // build must not leave one, or the next run would find a database without tables.
  EXPECT_FALSE(fs::exists(paths_.database_path));
}

TEST_F(PageManifestTest, AnUnreadableManifestCountsAsMissing) {
  // Covers an empty file, cut-off JSON, an object without pages and a value that is no object.
  // Each gives an empty result, not an exception.
  for (const char* text : {"", "{", "{}", "[]"}) {
    support::write_file_atomically(paths_.manifest_path, text);
    EXPECT_FALSE(read_manifest(paths_)) << text;
  }
  support::write_file_atomically(paths_.manifest_path, "{ kaputt");
  // The build goes on as if there were no earlier manifest and lists the two poll pages again.
  EXPECT_EQ(urls(to_json(create_manifest(paths_, settings_))).size(), 2u);
}

}  // namespace
}  // namespace stimmwaage::cache
