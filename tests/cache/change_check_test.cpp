// The change check end to end against an editable copy of the local mirror, on a temporary
// root: what it reports, logs, writes as status and keeps in the manifest.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <sys/stat.h>

#include "cache/monitor/change_check.hpp"
#include "cache/monitor/check_commit.hpp"
#include "cache/monitor/page_manifest.hpp"
#include "cache/store/json_store.hpp"
#include "monitor_fixture.hpp"
#include "support/atomic_file.hpp"
#include "support/sqlite.hpp"

namespace stimmwaage::cache {
namespace {

// The database is built under another name and renamed into place, so a rewrite gives the
// file a new identity even when its bytes come out the same (fetch times within one second).
ino_t file_identity(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + file.string());
  return status.st_ino;
}

namespace fs = std::filesystem;
using support::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string BAYERN = "umfragen/landtage/bayern.htm";
const std::string EUROPAWAHL = "umfragen/europawahl.htm";
const std::string FORSA = "umfragen/forsa.htm";

// The last row of the Bayern table, the oldest poll on the page.
constexpr std::string_view BAYERN_LAST_ROW_END = R"(<td>2 %</td><td>–</td><td>5 %</td>
    </tr>
  </tbody>)";

std::string bayern_row(int day, int month, int year) {
  return fmt::format(R"(
    <tr>
      <td>GMS</td><td>Münchner Abendblatt</td><td>1.001</td><td>{:02}.{:02}.{}</td>
      <td>37 %</td><td>15 %</td><td>15 %</td><td>13 %</td><td>9 %</td><td>3 %</td>
      <td>2 %</td><td>–</td><td>6 %</td>
    </tr>)",
                     day, month, year);
}

// Older polls appended at the foot of the Bayern table: each one new, none moving another.
void append_bayern_polls(testing::EditableMirror& site, int count) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += bayern_row(1 + i % 28, 1 + (i / 28) % 12, 2022 - i / (28 * 12));
  site.replace(BAYERN, BAYERN_LAST_ROW_END,
               fmt::format("<td>2 %</td><td>–</td><td>5 %</td>\n    </tr>{}\n  </tbody>", rows));
}

std::vector<std::string> types_of(const Json& entries) {
  std::vector<std::string> types;
  for (const Json& entry : entries) types.push_back(entry.value("type", ""));
  return types;
}

std::vector<std::string> urls_of(const Json& entries) {
  std::vector<std::string> urls;
  for (const Json& entry : entries) urls.push_back(entry.value("url", ""));
  return urls;
}

// Where the first log entry of the type (and address, when given) stands.
std::optional<std::size_t> position_of(const Json& entries, const std::string& type, const std::string& url) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]["type"] == type && (url.empty() || entries[i]["url"] == url)) return i;
  }
  return std::nullopt;
}

const Json& page_entry(const Json& manifest, const std::string& url) {
  for (const Json& page : manifest["pages"]) {
    if (page["url"] == url) return page;
  }
  throw std::out_of_range("no manifest entry for " + url);
}

// The check result with its entries in their stored form.
Json as_stored(const CheckResult& result) {
  return {{"changed", to_json(result.changed)},
          {"page_changes", to_json(result.page_changes)},
          {"errors", to_json(result.errors)},
          {"checked_at", result.checked_at}};
}

class ChangeCheckTest : public testing::MonitorTest {
 protected:
  Json check() { return as_stored(check_for_page_changes(paths_, settings_, steps_)); }

  // Seeded and checked once, so that the stored copies no longer differ from the responses.
  void settle() {
    seed();
    check();
  }

  Json status() const { return stored(paths_.status_path); }
  Json log_entries() const { return stored(paths_.change_log_path)["entries"]; }
  long count_new_observations() const {
    const std::vector<std::string> logged = types_of(log_entries());
    return std::count(logged.begin(), logged.end(), "new_observation");
  }
};

// The scrape run stores two windows-1252 pages and an ISO-8859-1 page as UTF-8 text; beside
// each copy it records the digest of the bytes served, which the manifest takes as baseline.
TEST_F(ChangeCheckTest, TheFirstCheckAfterAScrapeRunOnAnUnchangedSiteReportsNothing) {
  seed();
  const ino_t database_before = file_identity(paths_.database_path);
  const Json result = check();
  EXPECT_TRUE(result["page_changes"].empty()) << result["page_changes"].dump();
  EXPECT_TRUE(result["changed"].empty());
  EXPECT_EQ(status()["message"], "Keine Änderungen gefunden");
  EXPECT_EQ(file_identity(paths_.database_path), database_before) << "nothing was re-read";
}

// A root from before the served digests were recorded: its stored copies are the baseline, so
// the re-encoded pages show as changed once, and later checks compare served bytes only.
TEST_F(ChangeCheckTest, WithoutRecordedServedDigestsTheReencodedPagesChangeOnceAndAreRescraped) {
  seed();
  for (const auto& file : fs::recursive_directory_iterator(paths_.data_dir)) {
    if (file.path().extension() == ".sha256") fs::remove(file.path());
  }
  write_json(paths_.manifest_path, Json::object());
  const ino_t database_before = file_identity(paths_.database_path);
  const Json result = check();
  EXPECT_THAT(urls_of(result["page_changes"]),
              ElementsAre(url("/umfragen/allensbach.htm"), url("/umfragen/landtage/nrw.htm"),
                          url("/umfragen/verian.htm")));
  EXPECT_TRUE(result["changed"].empty());
  EXPECT_EQ(status()["message"], "3 HTML-Änderungen ohne Daten-Diff");
  EXPECT_EQ(status()["alert"], false);
  EXPECT_NE(file_identity(paths_.database_path), database_before) << "the re-read rewrote the database";

  const Json second = check();
  EXPECT_TRUE(second["page_changes"].empty());
  EXPECT_EQ(status()["message"], "Keine Änderungen gefunden");
  EXPECT_EQ(status()["error_count"], 0);
}

// With the real refresh the start caches the official pages as served, so even the first check
// on an unchanged mirror reports nothing.
TEST_F(ChangeCheckTest, WithTheSiteExportTheFirstCheckOnAnUnchangedMirrorReportsNothing) {
  steps_.refresh_official_results = default_check_steps().refresh_official_results;
  steps_.export_site_data = default_check_steps().export_site_data;
  seed();
  const Json manifest = stored(paths_.manifest_path);
  std::size_t detail_pages = 0;
  for (const Json& page : manifest["pages"]) detail_pages += page["kind"] == "official_result_detail";
  EXPECT_GT(detail_pages, 0u) << "the detail pages cached by the start are watched from the first check on";

  for (int round = 0; round < 2; ++round) {
    const Json result = check();
    EXPECT_TRUE(result["page_changes"].empty()) << round << result["page_changes"].dump();
    EXPECT_TRUE(result["errors"].empty()) << result["errors"].dump();
    EXPECT_EQ(status()["message"], "Keine Änderungen gefunden");
  }
  EXPECT_TRUE(fs::exists(paths_.site_data_dir / "data_bundle.js") || fs::exists(paths_.site_dir / "data_bundle.js"));
}

TEST_F(ChangeCheckTest, AnUnchangedCheckRecordsTheFetchInTheManifestAndLogsNothing) {
  settle();
  const Json log_before = stored(paths_.change_log_path);
  const Json result = check();
  EXPECT_TRUE(result["page_changes"].empty());
  EXPECT_EQ(status()["message"], "Keine Änderungen gefunden");
  EXPECT_EQ(stored(paths_.change_log_path), log_before);
  const Json manifest = stored(paths_.manifest_path);
  for (const Json& page : manifest["pages"]) {
    EXPECT_EQ(page["last_checked_at"], result["checked_at"]) << page["url"];
    EXPECT_EQ(page["last_status"], "HTTP 200") << page["url"];
  }
}

TEST_F(ChangeCheckTest, ANewPollIsANewObservationAndRaisesTheAlert) {
  settle();
  append_bayern_polls(site(), 1);
  const Json result = check();

  EXPECT_THAT(urls_of(result["page_changes"]), ElementsAre(url("/" + BAYERN)));
  ASSERT_THAT(types_of(result["changed"]), ElementsAre("new_observation"));
  const Json& entry = result["changed"][0];
  EXPECT_EQ(entry["title"], "Neue Beobachtung: landtag Bayern 2022-01-01");
  EXPECT_EQ(entry["institute"], "GMS");
  EXPECT_EQ(entry["details"], "AfD 13%, CSU 37%, FDP 3%, FW 15%, GRUENE 15%, LINKE 2%, SONSTIGE 6%, SPD 9%");
  EXPECT_EQ(status()["message"], "1 relevante Datenänderungen gefunden");
  EXPECT_EQ(status()["alert"], true);
  EXPECT_EQ(status()["changed_count"], 1);
  EXPECT_EQ(status()["page_changed_count"], 1);
  // Logged as well: the data changes first, then the page changes.
  const Json logged = log_entries();
  const auto data_change = position_of(logged, "new_observation", "");
  const auto page_change = position_of(logged, "page_changed", url("/" + BAYERN));
  ASSERT_TRUE(data_change && page_change);
  EXPECT_EQ(*data_change + 1, *page_change);
}

TEST_F(ChangeCheckTest, ANewPollAtTheTopOfATableIsTheOnlyChangeThoughEveryRowBelowMoved) {
  settle();
  site().replace(BAYERN, "  <tbody>", "  <tbody>" + bayern_row(20, 3, 2024));
  const Json result = check();
  ASSERT_THAT(types_of(result["changed"]), ElementsAre("new_observation"));
  EXPECT_EQ(result["changed"][0]["title"], "Neue Beobachtung: landtag Bayern 2024-03-20");
  EXPECT_EQ(status()["changed_count"], 1);
  for (const Json& entry : log_entries()) EXPECT_NE(entry["type"], "poll_value_changed") << entry.dump();
}

TEST_F(ChangeCheckTest, AChangedFigureIsAValueChangeWithItsDifferences) {
  settle();
  site().replace(BAYERN, "<td>36 %</td><td>15 %</td><td>16 %</td>", "<td>35 %</td><td>15 %</td><td>17 %</td>");
  const Json result = check();
  ASSERT_THAT(types_of(result["changed"]), ElementsAre("poll_value_changed"));
  const Json& entry = result["changed"][0];
  EXPECT_EQ(entry["title"], "Werte geändert: landtag Bayern 2023-09-28");
  EXPECT_EQ(entry["details"], "CSU: 36.0 -> 35.0; FW: 16.0 -> 17.0");
  EXPECT_EQ(entry["old_values"]["CSU"], 36.0);
  EXPECT_EQ(entry["new_values"]["CSU"], 35.0);
}

TEST_F(ChangeCheckTest, AMajorityThatFlipsIsReported) {
  settle();
  // The latest Bayern poll: the CSU loses ten points to the AfD.
  site().replace(BAYERN, "<td>40 %</td><td>14 %</td><td>14 %</td><td>14 %</td>",
                 "<td>30 %</td><td>14 %</td><td>14 %</td><td>24 %</td>");
  const Json result = check();
  std::vector<std::string> flips;
  for (const Json& entry : result["changed"]) {
    if (entry["type"] == "coalition_majority_flip") flips.push_back(entry["title"]);
  }
  EXPECT_THAT(flips, ::testing::Contains("Mehrheit gekippt: CSU-SPD"));
  EXPECT_EQ(types_of(result["changed"]).front(), "poll_value_changed");
  for (const Json& entry : result["changed"]) {
    if (entry["title"] == "Mehrheit gekippt: CSU-SPD") {
      EXPECT_THAT(entry["details"].get<std::string>(), StartsWith("48.0%/96 Sitze -> 38.0%/"));
      EXPECT_EQ(entry["url"], "");
      EXPECT_EQ(entry["publication_date"], "2024-03-12");
    }
  }
}

TEST_F(ChangeCheckTest, ACosmeticChangeIsAPageChangeWithoutDataChanges) {
  settle();
  site().replace(EUROPAWAHL, "</body>", "<!-- neu gesetzt -->\n</body>");
  const std::string snapshot_records = stored(paths_.snapshot_path)["records"].dump();
  const Json result = check();
  EXPECT_THAT(urls_of(result["page_changes"]), ElementsAre(url("/" + EUROPAWAHL)));
  EXPECT_TRUE(result["changed"].empty());
  EXPECT_EQ(status()["message"], "1 HTML-Änderungen ohne Daten-Diff");
  EXPECT_EQ(status()["alert"], false);
  EXPECT_EQ(stored(paths_.snapshot_path)["records"].dump(), snapshot_records);
  const auto logged = position_of(log_entries(), "page_changed", url("/" + EUROPAWAHL));
  ASSERT_TRUE(logged);
  EXPECT_EQ(log_entries()[*logged]["details"], "HTML-Inhalt geändert");
  EXPECT_EQ(log_entries()[*logged]["title"], "Europawahl (Sonntagsfrage)");
}

TEST_F(ChangeCheckTest, AFailingPageKeepsItsDigestAndIsLoggedOnce) {
  settle();
  const std::string forsa = url("/" + FORSA);
  const Json before = page_entry(stored(paths_.manifest_path), forsa);
  server_for("/" + FORSA).fail_with("/" + FORSA, 503);
  const Json result = check();

  ASSERT_EQ(result["errors"].size(), 1u);
  EXPECT_EQ(result["errors"][0]["url"], forsa);
  EXPECT_THAT(result["errors"][0]["details"].get<std::string>(), HasSubstr("503"));
  const Json after = page_entry(stored(paths_.manifest_path), forsa);
  EXPECT_EQ(after["last_hash"], before["last_hash"]);
  EXPECT_THAT(after["last_status"].get<std::string>(), StartsWith("ERROR "));
  EXPECT_EQ(after["last_checked_at"], result["checked_at"]);
  EXPECT_EQ(status()["message"], "Prüfung abgeschlossen, 1 Fehler");
  EXPECT_EQ(status()["error_count"], 1);
  const std::vector<std::string> logged = types_of(log_entries());
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "fetch_error"), 1);

  // Back again unchanged: compared with the last good digest, so nothing changed.
  site().server().reset("/" + FORSA);
  EXPECT_TRUE(check()["page_changes"].empty());
}

// The page changed, but the re-read cannot fetch it: what the database held for it stays, and
// so does its old digest, so that the change is read once the page answers again.
TEST_F(ChangeCheckTest, APageFailingInTheRereadKeepsItsDataAndItsChangeIsReadLater) {
  settle();
  const std::string bayern = url("/" + BAYERN);
  const Json before = page_entry(stored(paths_.manifest_path), bayern);
  auto bayern_rows = [&](const std::string& table) {
    support::Database db(paths_.database_path, support::Database::Mode::read_only);
    const std::string where = table == "raw_table_cells"
                                  ? "page_id = (SELECT page_id FROM pages WHERE url = ?)"
                                  : "url = ?";
    return std::get<std::int64_t>(db.query("SELECT count(*) FROM " + table + " WHERE " + where,
                                           {support::Value(bayern)})[0][0]);
  };
  const std::int64_t cells = bayern_rows("raw_table_cells"), observations = bayern_rows("poll_observations");
  ASSERT_GT(cells, 0);
  append_bayern_polls(site(), 1);
  steps_.refresh_extracted_data = [this](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    server_for("/" + BAYERN).fail_with("/" + BAYERN, 503);
    return refresh_extracted_data(paths, settings.site, scrape_options());
  };
  const Json result = check();

  EXPECT_TRUE(result["page_changes"].empty());
  EXPECT_TRUE(result["changed"].empty());
  ASSERT_EQ(result["errors"].size(), 1u);
  EXPECT_EQ(result["errors"][0]["url"], bayern);
  EXPECT_THAT(result["errors"][0]["details"].get<std::string>(), HasSubstr("HTTP 503"));
  EXPECT_EQ(bayern_rows("pages"), 1);
  EXPECT_EQ(bayern_rows("raw_table_cells"), cells);
  EXPECT_EQ(bayern_rows("poll_observations"), observations);
  const Json after = page_entry(stored(paths_.manifest_path), bayern);
  EXPECT_EQ(after["last_hash"], before["last_hash"]);
  EXPECT_THAT(after["last_status"].get<std::string>(), StartsWith("ERROR "));
  EXPECT_EQ(status()["message"], "Prüfung abgeschlossen, 1 Fehler");

  site().server().reset("/" + BAYERN);
  steps_.refresh_extracted_data = [this](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    return refresh_extracted_data(paths, settings.site, scrape_options());
  };
  const Json next = check();
  EXPECT_THAT(urls_of(next["page_changes"]), ElementsAre(bayern));
  EXPECT_EQ(next["changed"].size(), 1u);
  EXPECT_EQ(count_new_observations(), 1);
}

// A root moved to another folder (with its manifest of an older version holding absolute
// paths): the check writes the official page copies into the new place only.
TEST_F(ChangeCheckTest, AMovedRootNeverWritesIntoItsOldPlace) {
  settle();
  Json manifest = stored(paths_.manifest_path);
  for (Json& page : manifest["pages"]) {
    page["raw_path"] = (paths_.root / page["raw_path"].get<std::string>()).string();
  }
  write_json(paths_.manifest_path, manifest);
  const fs::path old_root = paths_.root;
  const fs::path new_root = dir_.path() / "moved";
  fs::rename(old_root, new_root);
  paths_ = runtime_paths_for(new_root);
  const std::string official = "cache/official_results/";
  fs::remove_all(new_root / official);

  check();
  EXPECT_FALSE(fs::exists(old_root));
  EXPECT_FALSE(fs::is_empty(new_root / official));
  const Json checked = stored(paths_.manifest_path);
  for (const Json& page : checked["pages"]) {
    EXPECT_FALSE(fs::path(page["raw_path"].get<std::string>()).is_absolute()) << page["raw_path"];
  }
}

// Notes the working directory at every pause of a scrape run.
class WorkingDirectoryWatch final : public support::Clock {
 public:
  void sleep_for(std::chrono::duration<double>) override { seen.push_back(fs::current_path()); }
  std::vector<fs::path> seen;
};

// The check re-reads the site on a thread of a process whose other threads go on using the
// working directory: the re-read and the export name their folders, and nothing lands where
// the process was started.
TEST_F(ChangeCheckTest, ACheckThatRereadsTheSiteLeavesTheWorkingDirectoryAloneAndWritesOnlyUnderItsRoot) {
  const testing::TempDir elsewhere;
  const testing::WorkingDirectory started_in(elsewhere.path());
  const fs::path start = fs::current_path();
  steps_.refresh_official_results = default_check_steps().refresh_official_results;
  steps_.export_site_data = default_check_steps().export_site_data;
  settle();
  append_bayern_polls(site(), 1);
  WorkingDirectoryWatch watch;
  steps_.refresh_extracted_data = [&](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    scrape::ScrapeOptions options = scrape_options();
    options.clock = &watch;
    return refresh_extracted_data(paths, settings.site, options);
  };
  const ino_t database_before = file_identity(paths_.database_path);

  const Json result = check();
  EXPECT_THAT(types_of(result["changed"]), ElementsAre("new_observation"));
  EXPECT_NE(file_identity(paths_.database_path), database_before) << "the re-read rewrote the root's database";
  ASSERT_FALSE(watch.seen.empty());
  EXPECT_THAT(watch.seen, ::testing::Each(start)) << "the working directory during the re-read";
  EXPECT_EQ(fs::current_path(), start);
  EXPECT_TRUE(fs::is_empty(start)) << "nothing is written where the process started";
  std::vector<std::string> beside_root;
  for (const auto& entry : fs::directory_iterator(dir_.path())) beside_root.push_back(entry.path().filename().string());
  EXPECT_THAT(beside_root, ElementsAre("root"));
}

TEST_F(ChangeCheckTest, FailingPagesBesideChangedOnesAreCountedButNotLogged) {
  settle();
  append_bayern_polls(site(), 1);
  server_for("/" + FORSA).fail_with("/" + FORSA, 500);
  const Json result = check();
  EXPECT_EQ(result["errors"].size(), 1u);
  EXPECT_EQ(status()["error_count"], 1);
  for (const Json& entry : log_entries()) EXPECT_NE(entry["type"], "fetch_error");
}

TEST_F(ChangeCheckTest, MoreThan120DataChangesArePutBehindASummaryEntry) {
  settle();
  append_bayern_polls(site(), 130);
  const Json result = check();
  const Json& changed = result["changed"];
  ASSERT_EQ(changed.size(), 121u);
  EXPECT_EQ(changed[0]["type"], "data_change_summary");
  EXPECT_EQ(changed[0]["title"], "Viele Datenveränderungen erkannt");
  EXPECT_EQ(changed[0]["details"], "130 einzelne Datenveränderungen; Anzeige wurde zusammengefasst.");
  EXPECT_EQ(status()["message"], "121 relevante Datenänderungen gefunden");
  const auto summary = position_of(log_entries(), "data_change_summary", "");
  ASSERT_TRUE(summary);
  EXPECT_EQ(log_entries()[*summary + 1]["type"], "new_observation");
}

TEST_F(ChangeCheckTest, ADisabledPageIsLeftAsItWas) {
  settle();
  Json manifest = stored(paths_.manifest_path);
  const std::string bayern = url("/" + BAYERN);
  for (Json& page : manifest["pages"]) {
    if (page["url"] == bayern) page["enabled"] = false;
  }
  write_json(paths_.manifest_path, manifest);
  const Json before = page_entry(manifest, bayern);
  append_bayern_polls(site(), 1);
  const int requests = site().server().request_count("/" + BAYERN);

  const Json result = check();
  EXPECT_TRUE(result["page_changes"].empty());
  EXPECT_EQ(page_entry(stored(paths_.manifest_path), bayern), before);
  EXPECT_EQ(site().server().request_count("/" + BAYERN), requests);
  // A rebuilt manifest keeps the switch.
  EXPECT_EQ(page_entry(to_json(create_manifest(paths_, settings_)), bayern)["enabled"], false);
}

TEST_F(ChangeCheckTest, AMissingOrEmptyManifestIsRebuiltBeforeTheCheck) {
  seed();
  write_json(paths_.manifest_path, Json::object());
  const Json result = check();
  // Rebuilt with the served digests of the stored copies, so nothing shows as changed.
  EXPECT_TRUE(result["page_changes"].empty());
  const Json pages = stored(paths_.manifest_path)["pages"];
  ASSERT_FALSE(pages.empty());
  for (const Json& page : pages) EXPECT_EQ(page["last_status"], "HTTP 200") << page["url"];
}

TEST_F(ChangeCheckTest, ACheckWithoutAPollDatabaseFailsNamingIt) {
  try {
    check();
    FAIL() << "the check went through";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()), "Missing database: " + paths_.database_path.string());
  }
}

// A stop in the middle of a check: every store still parses, the database is the previous one.
class InterruptedCheckTest : public ChangeCheckTest {
 protected:
  struct Stores {
    std::string database, change_log, status, snapshot, manifest;
  };
  Stores stores() const {
    return {support::read_file(paths_.database_path), support::read_file(paths_.change_log_path),
            support::read_file(paths_.status_path), support::read_file(paths_.snapshot_path),
            support::read_file(paths_.manifest_path)};
  }
  void expect_untouched(const Stores& before) const {
    const Stores after = stores();
    EXPECT_EQ(after.database, before.database) << "the previous poll database was replaced";
    EXPECT_EQ(after.change_log, before.change_log);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.snapshot, before.snapshot);
    for (const fs::path& store : {paths_.manifest_path, paths_.change_log_path, paths_.status_path,
                                  paths_.snapshot_path}) {
      EXPECT_TRUE(read_manifest(paths_) && !stored(store).is_null()) << store;
    }
  }
};

// Pauses of the scrape run go through the clock; this one gives up part-way through.
class FailingClock final : public support::Clock {
 public:
  explicit FailingClock(int pauses_before_failing) : left_(pauses_before_failing) {}
  void sleep_for(std::chrono::duration<double>) override {
    if (left_-- == 0) throw std::runtime_error("Verbindung unterbrochen");
  }

 private:
  int left_;
};

TEST_F(InterruptedCheckTest, AScrapeRunFailingHalfWayLeavesThePreviousStores) {
  settle();
  append_bayern_polls(site(), 1);
  const Stores before = stores();
  const fs::path working_directory = fs::current_path();
  FailingClock failing(5);
  steps_.refresh_extracted_data = [&](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    scrape::ScrapeOptions options = scrape_options();
    options.clock = &failing;
    return refresh_extracted_data(paths, settings.site, options);
  };
  EXPECT_THROW(check(), std::runtime_error);
  expect_untouched(before);
  EXPECT_EQ(support::read_file(paths_.manifest_path), before.manifest);
  EXPECT_EQ(fs::current_path(), working_directory);

  // The next check sees the same change, reads it and logs it.
  steps_.refresh_extracted_data = [this](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    return refresh_extracted_data(paths, settings.site, scrape_options());
  };
  const Json result = check();
  EXPECT_EQ(result["page_changes"].size(), 1u);
  EXPECT_EQ(result["changed"].size(), 1u);
  EXPECT_EQ(count_new_observations(), 1);
}

// A commit that stops half-way (here: the snapshot cannot be replaced; as well a kill) is
// completed by the next check from its pending record: the change is logged once.
TEST_F(InterruptedCheckTest, ACommitStoppedHalfWayIsCompletedOnceByTheNextCheck) {
  settle();
  append_bayern_polls(site(), 1);
  steps_.refresh_extracted_data = [this](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    RefreshedPages unread = refresh_extracted_data(paths, settings.site, scrape_options());
    fs::remove(paths.snapshot_path);
    fs::create_directory(paths.snapshot_path);
    return unread;
  };
  EXPECT_THROW(check(), std::exception);
  EXPECT_TRUE(fs::exists(pending_check_path(paths_)));
  fs::remove(paths_.snapshot_path);

  steps_.refresh_extracted_data = [this](const RuntimePaths& paths, const Settings& settings, const ReadProgress&) {
    return refresh_extracted_data(paths, settings.site, scrape_options());
  };
  const Json result = check();
  EXPECT_TRUE(result["page_changes"].empty());
  EXPECT_FALSE(fs::exists(pending_check_path(paths_)));
  EXPECT_EQ(count_new_observations(), 1);
  EXPECT_TRUE(stored(paths_.snapshot_path).is_object());
  EXPECT_TRUE(check()["changed"].empty());
}

}  // namespace
}  // namespace stimmwaage::cache
