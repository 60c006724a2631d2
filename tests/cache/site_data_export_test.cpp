// The whole site data export: golden files of a small database, the bundle beside the files,
// the fallbacks of the stores it reads, and what it leaves alone.

#include "cache/export/site_data_export.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cache/export/site_data_writer.hpp"
#include "cache/official/official_results_store.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_paths.hpp"
#include "cache/test_settings.hpp"
#include "common/mirror_site_fixture.hpp"
#include "common/temp_dir.hpp"
#include "scrape/poll_database.hpp"
#include "scrape/coalition_names.hpp"
#include "scrape/coalition_rows.hpp"
#include "scrape/text_parsing.hpp"
#include "support/atomic_file.hpp"
#include "support/json_text.hpp"
#include "support/patterns.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;

// The inputs of the small site: SQL rows, a raw page, the stores and the rule files. The folder
// after it holds the golden output they must lead to.
const fs::path FIXTURE = fs::path(STIMMWAAGE_TEST_DATA_DIR) / "export" / "small_site";
const fs::path EXPECTED = fs::path(STIMMWAAGE_TEST_DATA_DIR) / "expected" / "export";

// The order counts: it is also the order of the members expected in the bundle, apart from the
// status, which is no file of its own here.
const std::vector<std::string> DATA_FILES = {
    "summary.json",        "latest_values.json",       "poll_values.json",         "coalitions_named.json",
    "pages.json",          "institutes.json",          "institute_directory.json", "client_directory.json",
    "official_results.json", "changes.json",           "threshold_rules.json",     "coalition_rules.json",
    "data_quality.json",   "observation_raw_rows.json"};

// The export's own time stamp is the one part of its output that changes from run to run.
std::string with_fixed_time(const std::string& text) {
  // The optional space covers both layouts of the output, the spaced one and the compact one.
  static const support::Pattern generated(R"("generated_at": ?"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ")");
  // Only the first stamp is replaced, and a text without one comes back unchanged.
  const auto match = generated.search(text);
  if (!match) return text;
  // The replacement keeps the spacing it found, so that the golden comparison still notices a
  // change of layout.
  const bool spaced = match->text().find(": ") != std::string_view::npos;
  std::string out(text);
  out.replace(match->begin(), match->end() - match->begin(),
              spaced ? R"("generated_at": "2024-03-15T09:30:00Z")" : R"("generated_at":"2024-03-15T09:30:00Z")");
  return out;
}

// The local mirror serves the official pages, which only the official results refresh reads.
class SiteDataExport : public testing::MirrorSiteTest {
 protected:
  void SetUp() override {
    MirrorSiteTest::SetUp();
    // The site folder exists, so that no shipped site is copied in.
    fs::create_directories(paths.site_data_dir);
    // The fixtures are copied into these folders later, and copy_file does not create them.
    fs::create_directories(paths.cache_dir);
    fs::create_directories(paths.data_dir);
  }

  void write_small_database() {
    // Five empty lists make the program's own writer lay out the database; the SQL file then adds
    // its rows. This way the tests follow the real table layout.
    scrape::write_sqlite({}, {}, {}, {}, {}, paths.database_path);
    support::Database db(paths.database_path);
    db.exec(support::read_file(FIXTURE / "database.sql"));
  }

  // May run once per test, since copy_file throws when the target exists already.
  void write_small_site() {
    write_small_database();
    fs::copy_file(FIXTURE / "umfragen_landtage_bayern.htm", raw_copy("umfragen_landtage_bayern.htm"));
    for (const char* name : {"page_manifest.json", "change_log.json", "status.json"}) {
      fs::copy_file(FIXTURE / name, paths.cache_dir / name);
    }
    for (const char* name : {"threshold_rules.json", "coalition_rules.json", "fetch_failures.csv"}) {
      fs::copy_file(FIXTURE / name, paths.data_dir / name);
    }
  }

  // Returns the place for a raw page and creates its folder, but not the file itself.
  fs::path raw_copy(const std::string& name) {
    fs::create_directories(paths.data_dir / "raw_html");
    return paths.data_dir / "raw_html" / name;
  }

  std::string site_file(const std::string& name) { return support::read_file(paths.site_data_dir / name); }
  // The text as if the mirror were the polling site itself.
  std::string as_on_the_site(std::string text) {
    // The full base address has to go first. If the bare host were replaced before it, an address
    // containing that host would no longer be found; the second step then catches the host where
    // it stands alone.
    scrape::replace_every(text, mirror().base_url(), "https://www.stimmwaage.example");
    scrape::replace_every(text, "127.0.0.1", "stimmwaage.example");
    return with_fixed_time(text);
  }
  Json site_json(const std::string& name) { return support::parse_json(site_file(name)).value(); }
  std::string bundle_text() { return support::read_file(paths.site_dir / "data_bundle.js"); }
  Json bundle() {
    const std::string text = bundle_text();
    // Cuts off the assignment in front and the two closing characters ";\n", which leaves the
    // plain JSON object. A text that is not valid JSON then fails the test through value().
    return support::parse_json(std::string_view(text).substr(BUNDLE_PREFIX.size(), text.size() - BUNDLE_PREFIX.size() - 2))
        .value();
  }

  // dir comes first because paths is built from it.
  testing::TempDir dir;
  RuntimePaths paths = runtime_paths_for(dir.path());
  Settings settings = testing::settings_for(site());
};

TEST_F(SiteDataExport, WritesEveryDataFileAndTheBundleOfASmallDatabase) {
  write_small_site();
  // The official results are the refresh's, read from the mirror's official pages.
  refresh_official_results(paths, site());
  // Must follow the refresh, since the export takes the official results from what the refresh has
  // stored.
  export_site_data(paths, settings);
  // STIMMWAAGE_UPDATE_EXPECTED=1 rewrites the expected files from this run, for review.
  const bool update = std::getenv("STIMMWAAGE_UPDATE_EXPECTED") != nullptr;
  for (const std::string& name : DATA_FILES) {
    const std::string written = as_on_the_site(site_file(name));
    // In an update run the comparison reads back what was just written, so it passes for any
    // output. The changed files have to be looked at before they are kept.
    if (update) support::write_file_atomically(EXPECTED / name, written);
    EXPECT_EQ(written, support::read_file(EXPECTED / name)) << name;
  }
  // The bundle lies in the site folder, beside data and not in it, so the loop above does not
  // cover it.
  const std::string written = as_on_the_site(bundle_text());
  if (update) support::write_file_atomically(EXPECTED / "data_bundle.js", written);
  EXPECT_EQ(written, support::read_file(EXPECTED / "data_bundle.js"));
  // Beside the data: the tables offered for download and the feed of the data changes.
  for (const std::string name : {"downloads/latest_polls.csv", "downloads/polling_average.csv", "feed.xml"}) {
    const std::string text = as_on_the_site(support::read_file(paths.site_dir / name));
    if (update) support::write_file_atomically(EXPECTED / name, text);
    EXPECT_EQ(text, support::read_file(EXPECTED / name)) << name;
  }
}

TEST_F(SiteDataExport, TheBundleHoldsTheFilesValuesAndTheStatusInOrder) {
  write_small_site();
  export_site_data(paths, settings);
  const std::string text = bundle_text();
  // Asserted, because bundle() cuts the text at fixed lengths and is meaningful only if it begins
  // and ends this way.
  ASSERT_TRUE(text.starts_with("window.STIMMWAAGE_DATA = {\"data/summary.json\":{"));
  ASSERT_TRUE(text.ends_with("};\n"));
  const Json object = bundle();
  std::vector<std::string> members;
  // Json has to keep members in the order of the text, or this list would not match the expected
  // one.
  for (const auto& item : object.items()) members.push_back(item.key());
  std::vector<std::string> expected;
  for (const std::string& name : DATA_FILES) expected.push_back("data/" + name);
  // Index 10 puts the status after changes.json, which is at index 9, and before
  // threshold_rules.json.
  expected.insert(expected.begin() + 10, "data/status.json");
  EXPECT_EQ(members, expected);
  // Values are compared, not texts, as the bundle and the single files may be spaced differently.
  for (const std::string& name : DATA_FILES) EXPECT_EQ(object["data/" + name], site_json(name)) << name;
  EXPECT_EQ(object["data/status.json"], read_json(paths.status_path, nullptr));
  // The streamed bundle is the one text the bundle writer makes of the same object.
  const RuntimePaths other = runtime_paths_for(dir / "other");
  // Nothing exists below this root yet, so the writer must create the folders itself; the last
  // check of the test confirms the data folder.
  write_site_data_bundle(other, object);
  EXPECT_EQ(support::read_file(other.site_dir / "data_bundle.js"), text);
  EXPECT_TRUE(fs::is_directory(other.site_data_dir));
}

TEST_F(SiteDataExport, FallsBackWhenTheStoresAndRuleFilesAreMissingOrBroken) {
  // Only the database is there: no manifest, rule files, raw page or failure list.
  write_small_database();
  // An unfinished object, which cannot be parsed; the status must come out as an empty object and
  // not stop the export.
  support::write_file_atomically(paths.status_path, "{");
  // The text begins with a UTF-8 byte order mark, and its one entry is a bare number. The exported
  // log has to be an empty list all the same.
  support::write_file_atomically(paths.change_log_path, "\xEF\xBB\xBF{\"entries\": [1]}");
  export_site_data(paths, settings);
  // The fallbacks differ in shape: the thresholds are a list, the coalitions an object. Readers of
  // the site data get the type they would get from a real file.
  EXPECT_EQ(site_file("threshold_rules.json"), "[]");
  EXPECT_EQ(site_file("coalition_rules.json"), "{}");
  EXPECT_EQ(site_json("changes.json"), (Json{{"entries", Json::array()}}));
  EXPECT_EQ(site_json("summary.json")["status"], Json::object());
  EXPECT_EQ(site_json("data_quality.json")["fetch_failures"], Json::array());
  const Json object = bundle();
  EXPECT_EQ(object["data/status.json"], Json::object());
  EXPECT_EQ(object["data/threshold_rules.json"], Json::array());
  // Without a manifest every page is enabled and was never checked.
  for (const Json& page : site_json("pages.json")) {
    EXPECT_EQ(page["enabled"], true);
    EXPECT_TRUE(page["last_checked_at"].is_null());
    EXPECT_TRUE(page["last_status"].is_null());
  }
}

// An address known to the database as well as to the official pages must appear once, with the
// database's id and fetch time.
TEST_F(SiteDataExport, ADatabasePageHidesTheOfficialPageOfItsAddress) {
  write_small_database();
  const std::string official = mirror().url("/ergebnisse/bayern.htm");
  // The connection is a temporary and closes at the end of the statement, before the export opens
  // the same file.
  support::Database(paths.database_path)
      .exec("INSERT INTO pages VALUES (5, '" + official + "', 'landtag', 'Bayern', '2024-03-15T10:00:04+01:00', '')");
  export_site_data(paths, settings);
  std::vector<Json> found;
  for (const Json& page : site_json("pages.json")) {
    // Collects all matches, so that a second entry for the address shows in the count below.
    if (page["url"] == official) found.push_back(page);
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["page_id"], 5);
  EXPECT_EQ(found[0]["fetched_at"], "2024-03-15T10:00:04+01:00");
  // The official pages follow the database's own, from id 9000 on.
  const Json pages = site_json("pages.json");
  // Indexes 0 to 3 hold the database's pages, the inserted one included, so index 4 is the first
  // official page.
  EXPECT_EQ(pages[4]["page_id"], 9000);
  const auto overview_pages = std::count_if(pages.begin(), pages.end(),
                                           [](const Json& page) { return page["kind"] == "official_result"; });
  // The hidden page is not among these 17: its entry comes from the database and has the kind
  // "landtag".
  EXPECT_EQ(overview_pages, 17);
}

TEST_F(SiteDataExport, AnUnreadableFailureListBecomesOneRecordNamingIt) {
  write_small_database();
  // The quote opened in the second line is never closed, so the list cannot be read as CSV. The
  // export must still go through and report this as a single failure record.
  support::write_file_atomically(paths.data_dir / "fetch_failures.csv", "url,error\n\"https://a.example,unclosed\n");
  export_site_data(paths, settings);
  const Json failures = site_json("data_quality.json")["fetch_failures"];
  ASSERT_EQ(failures.size(), 1u);
  // The site is published, so the file is named without the folders above it.
  EXPECT_EQ(failures[0]["url"], "data/fetch_failures.csv");
  // The reason given must not carry the local folder either, as it is published together with the
  // name.
  EXPECT_EQ(failures[0]["error"].get<std::string>().find(paths.root.string()), std::string::npos);
  EXPECT_FALSE(failures[0]["error"].get<std::string>().empty());
}

TEST_F(SiteDataExport, WithoutADatabaseNothingIsWritten) {
  // Stands for the output of an earlier export, which has to survive a run that finds no database.
  support::write_file_atomically(paths.site_data_dir / "summary.json", "old");
  export_site_data(paths, settings);
  EXPECT_EQ(site_file("summary.json"), "old");
  EXPECT_FALSE(fs::exists(paths.site_dir / "data_bundle.js"));
  std::vector<fs::path> left;
  for (const auto& entry : fs::recursive_directory_iterator(paths.site_dir)) left.push_back(entry.path());
  // The walk names a folder before its contents, so the order is fixed: the data folder from
  // SetUp, then the old summary.
  EXPECT_EQ(left, (std::vector<fs::path>{paths.site_data_dir, paths.site_data_dir / "summary.json"}));
}

TEST_F(SiteDataExport, ADatabaseWithoutItsTablesFailsBeforeWritingAnything) {
  // The database opens, but pages has a single column and the other tables are absent, so the
  // failure comes while reading.
  support::Database(paths.database_path).exec("CREATE TABLE pages (page_id INTEGER)");
  support::write_file_atomically(paths.site_dir / "data_bundle.js", "old");
  // Unlike a missing database, which is passed over quietly, a database that cannot be read is an
  // error for the caller.
  EXPECT_THROW(export_site_data(paths, settings), std::runtime_error);
  EXPECT_EQ(support::read_file(paths.site_dir / "data_bundle.js"), "old");
  EXPECT_TRUE(fs::is_empty(paths.site_data_dir));
  // No temporary file stays behind.
  std::size_t files = 0;
  // Counts the direct entries only, so a leftover temporary file beside the bundle would raise the
  // number to 3.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(paths.site_dir)) ++files;
  EXPECT_EQ(files, 2u);  // the bundle and the data folder
}

TEST(ShippedRuleFiles, NameEveryCommonCoalitionWithAColourAndEveryThresholdScope) {
  // Reads the rule files from the source tree, the ones the program ships, not the fixtures used
  // above.
  const fs::path shipped = fs::path(STIMMWAAGE_SOURCE_DIR) / "data";
  const Json coalitions = read_json(shipped / "coalition_rules.json", nullptr);
  ASSERT_TRUE(coalitions.is_object());
  std::vector<std::string> named;
  for (const Json& coalition : coalitions.at("common_coalitions")) {
    EXPECT_TRUE(coalition.at("color").get<std::string>().starts_with("#"));
    named.push_back(coalition.at("name"));
  }
  std::vector<std::string> expected;
  for (const scrape::CommonCoalition& coalition : scrape::COMMON_COALITIONS) expected.emplace_back(coalition.name);
  // Names and order must both match, so a coalition added to COMMON_COALITIONS also needs an entry
  // with a colour in the JSON file, at the same position.
  EXPECT_EQ(named, expected);
  const Json thresholds = read_json(shipped / "threshold_rules.json", nullptr);
  ASSERT_TRUE(thresholds.is_array());
  std::vector<std::string> types;
  for (const Json& rule : thresholds) {
    types.push_back(rule.at("election_type"));
    // The rule for the European election is left out of the check on exempt parties; the others
    // must list exactly the SSW.
    if (rule.at("election_type") != "europawahl") {
      EXPECT_EQ(rule.at("exempt_parties"), Json::array({"SSW"}));
    }
  }
  // The list fixes number and order of the rules, with "landtag" twice, so adding or moving a rule
  // means changing this line too.
  EXPECT_EQ(types, (std::vector<std::string>{"bundestag", "landtag", "landtag", "europawahl"}));
}

}  // namespace
}  // namespace stimmwaage::cache
