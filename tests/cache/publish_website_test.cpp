/*
 * Tests publication as a whole: the site data are rebuilt, a release folder, if present, is
 * brought up to date from the site, the chosen source is copied to the target, a few files are
 * compared by digest, and the outcome goes into a log. publish_website throws on a missing source,
 * while run_publication turns failures into a record with status error. The fixture replaces the
 * real export with a counting rebuild and has already run it once, so the first publication that
 * rebuilds writes run 2.
 */
#include "cache/publish/publish_website.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/publish/publication_run.hpp"
#include "cache/publish/publish_errors.hpp"
#include "cache/publish/publish_label.hpp"
#include "cache/publish/publish_log.hpp"
#include "cache/publish/release_sync.hpp"
#include "cache/publish/verification.hpp"
#include "cache/publish_test_files.hpp"
#include "cache/store/settings.hpp"
#include "common/temp_dir.hpp"
#include "support/digest.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::bytes_of;
using testing::put;
using testing::tree;

// With no mirror value the choice is left to the publication, which in these tests mirrors when a
// release folder exists and otherwise keeps the target's other files.
PublishRequest request_for(const fs::path& target, bool rebuild, std::optional<bool> mirror = std::nullopt) {
  PublishRequest request;
  request.target = target;
  request.mirror = mirror;
  request.rebuild = rebuild;
  return request;
}

std::vector<std::string> checked_files(const Json& checks) {
  std::vector<std::string> files;
  for (const Json& check : checks) files.push_back(check["file"].get<std::string>());
  return files;
}

class PublishWebsiteTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  RuntimePaths paths = runtime_paths_for(dir / "root");
  fs::path target = dir / "public";
  // The configured target differs from the one the tests pass in, so a record naming dir / public
  // shows that the argument was used.
  const Settings settings = [this] {
    Settings chosen;
    chosen.public_site_url = "https://oeffentlich.example/stimmwaage/";
    chosen.publish_target = dir / "configured";
    return chosen;
  }();
  int rebuilds = 0;
  // Stands in for the site data export: rewrites the two data files the checks cover.
  SiteRebuild rebuild = [this](const RuntimePaths& p, const Settings&) {
    // The counter goes into both files, so their contents tell which rebuild a copy came from.
    ++rebuilds;
    put(p.site_dir / "data_bundle.js", "window.STIMMWAAGE_DATA = {\"run\": " + std::to_string(rebuilds) + "};");
    put(p.site_data_dir / "summary.json", "{\"run\": " + std::to_string(rebuilds) + "}");
  };

  void SetUp() override {
    // Present, so that the first-run copy of the shipped folders leaves this root alone.
    fs::create_directories(paths.data_dir);
    put(paths.site_dir / "index.html", "<html>Stimmwaage</html>");
    put(paths.site_dir / "app.js", "start();");
    rebuild(paths, settings);
  }

  // Contains none of the site's own files, so index.html or the data files appearing here show
  // that the release sync ran.
  void make_release_folder() {
    put(paths.release_website_dir / "downloads" / "StimmwaageMonitorSetup.exe", std::string(5000, 'M'));
    put(paths.release_website_dir / "update.json", "{\"version\": \"1.2\"}");
    put(paths.release_website_dir / "publish-log.json", "{\"entries\": []}");
  }
};

TEST_F(PublishWebsiteTest, WithoutReleaseFolderTheSiteIsCopiedOverTheTargetWhichKeepsItsOtherFiles) {
  put(target / "stats" / "visits.log", "42");
  const PublishRecord result = rebuild_and_publish_website(paths, settings, std::nullopt, "manual", target, rebuild);
  const Json record = to_json(result);

  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(bytes_of(target / "data" / "summary.json"), "{\"run\": 2}") << "rebuilt before the copy";
  EXPECT_EQ(record["status"], "ok");
  EXPECT_EQ(record["message"], "Webseite veröffentlicht: 4 Dateien nach " + target.string());
  EXPECT_EQ(record["public_url"], settings.public_site_url);
  EXPECT_EQ(record["source"], paths.site_dir.string());
  EXPECT_EQ(record["target"], target.string());
  // index.html, app.js, data_bundle.js and data/summary.json. The visits.log already in the target
  // and the log copies written afterwards are not counted, and app.js is copied without being
  // checked.
  EXPECT_EQ(record["files"], 4);
  EXPECT_EQ(record["mirror"], false);
  EXPECT_EQ(record["removed"], 0);
  EXPECT_EQ(bytes_of(target / "stats" / "visits.log"), "42");
  EXPECT_FALSE(fs::exists(paths.release_website_dir)) << "never created";

  // The second verification covers the log copies, written from the same log on both sides.
  EXPECT_THAT(checked_files(record["checks"]),
              ElementsAre("index.html", "data_bundle.js", "data/summary.json", "publish-log.json"));
  EXPECT_EQ(failed_check_count(result.checks), 0);
  // Both copies are the public form of the cache log: the same on both sides, without local paths.
  EXPECT_EQ(bytes_of(paths.site_dir / "publish-log.json"), bytes_of(target / "publish-log.json"));
  EXPECT_EQ(bytes_of(target / "publish-log.json").find(target.string()), std::string::npos);

  const Json entry = *latest_publish_entry(paths);
  EXPECT_EQ(entry["published_at"], record["published_at"]);
  EXPECT_EQ(entry["trigger"], "manual");
  EXPECT_EQ(entry["files"], 4) << "the log entry was built before its own copies existed";
  EXPECT_EQ(format_publish_label(paths),
            "Letzte Veröffentlichung: " + record["published_at"].get<std::string>() + " | ok | " + target.string());
}

TEST_F(PublishWebsiteTest, FromAReleaseFolderTheTargetBecomesItsExactMirror) {
  make_release_folder();
  put(target / "old.html", "surplus");
  fs::create_directories(target / "leer");
  put(target / "archiv" / "2024.html", "surplus");

  const PublishRecord result = rebuild_and_publish_website(paths, settings, std::nullopt, "auto", target, rebuild);
  const Json record = to_json(result);
  EXPECT_EQ(record["status"], "ok") << record.dump(2);
  EXPECT_EQ(record["source"], paths.release_website_dir.string());
  EXPECT_EQ(record["mirror"], true);
  // The four are old.html, leer, archiv/2024.html and archiv, folders counting like files.
  EXPECT_EQ(record["removed"], 4);
  EXPECT_THAT(checked_files(record["checks"]),
              ElementsAre("index.html", "data_bundle.js", "data/summary.json", "update.json", "publish-log.json",
                          "downloads/StimmwaageMonitorSetup.exe"));
  EXPECT_EQ(failed_check_count(result.checks), 0);
  // The trees match even though publish-log.json is written after the copy, because it is written
  // on both sides.
  EXPECT_EQ(tree(target), tree(paths.release_website_dir));
  EXPECT_EQ(bytes_of(paths.release_website_dir / "data" / "summary.json"), "{\"run\": 2}") << "release synchronised";
  EXPECT_EQ(bytes_of(target / "update.json"), "{\"version\": \"1.2\"}");
  EXPECT_EQ(latest_publish_entry(paths)->at("trigger"), "auto");
  EXPECT_FALSE(fs::exists(paths.site_dir / "publish-log.json")) << "the log copy goes to the folder published from";

  // An explicit mirror value wins over the release folder's presence.
  put(target / "extra.html", "bleibt");
  EXPECT_EQ(rebuild_and_publish_website(paths, settings, false, "manual", target, rebuild).removed, 0);
  EXPECT_TRUE(fs::exists(target / "extra.html"));
}

TEST_F(PublishWebsiteTest, ReleaseSyncAddsAndReplacesButRemovesNothing) {
  // Without a release folder the sync creates none and returns the site folder as the one to
  // publish from.
  EXPECT_EQ(sync_release_website(paths), paths.site_dir);
  EXPECT_FALSE(fs::exists(paths.release_website_dir));
  make_release_folder();
  // The site's file wins over what the release folder holds under the same name, while the
  // installer, unknown to the site, stays.
  put(paths.release_website_dir / "index.html", "an older start page");
  EXPECT_EQ(sync_release_website(paths), paths.release_website_dir);
  EXPECT_EQ(bytes_of(paths.release_website_dir / "index.html"), "<html>Stimmwaage</html>");
  EXPECT_TRUE(fs::exists(paths.release_website_dir / "downloads" / "StimmwaageMonitorSetup.exe"));
}

TEST_F(PublishWebsiteTest, VerificationRecordsDigestsOfBothSidesAndSkipsWhatTheSourceLacks) {
  // The target gets one equal file, one different file and no summary.json. update.json and
  // publish-log.json are missing from the source as well, so they yield no check at all.
  put(target / "index.html", "<html>Stimmwaage</html>");
  put(target / "data_bundle.js", "a different bundle");
  const Json checks = to_json(verify_publish_files(paths.site_dir, target));
  ASSERT_THAT(checked_files(checks), ElementsAre("index.html", "data_bundle.js", "data/summary.json"));
  EXPECT_EQ(checks[0]["ok"], true);
  EXPECT_EQ(checks[0]["source_sha256"], checks[0]["target_sha256"]);
  EXPECT_EQ(checks[1], (Json{{"file", "data_bundle.js"},
                             {"ok", false},
                             {"source_sha256", *support::sha256_file(paths.site_dir / "data_bundle.js")},
                             {"target_sha256", *support::sha256_file(target / "data_bundle.js")},
                             {"target_exists", true}}));
  EXPECT_EQ(checks[2]["ok"], false);
  // A file absent from the target has no digest: it is null, and target_exists tells this apart
  // from a differing file.
  EXPECT_TRUE(checks[2]["target_sha256"].is_null());
  EXPECT_EQ(checks[2]["target_exists"], false);
}

TEST_F(PublishWebsiteTest, TargetFileThatDiffersAfterTheCopyGivesVerifyFailed) {
  // A relative link that leaves the source is copied as a link, and the same text points
  // elsewhere (here: nowhere) from the target: the start page does not match.
  put(dir / "shared" / "index.html", "<html>verlinkt</html>");
  fs::remove(paths.site_dir / "index.html");
  fs::create_symlink("../../shared/index.html", paths.site_dir / "index.html");
  // From dir/www/de/public the link text climbs to dir/www, which has no shared folder. Seen from
  // dir/public it would climb out of the temporary folder, where the test has no say over what
  // exists.
  const fs::path deeper = dir / "www" / "de" / "public";

  const Json record = to_json(publish_website(paths, settings, std::nullopt, deeper, false));
  EXPECT_EQ(record["status"], "verify_failed");
  // The two data files match, so index.html is the one failure. A differing file raises no
  // exception; the publication is completed and logged with a status of its own.
  EXPECT_EQ(record["message"], "Webseite kopiert, aber 1 Prüfdatei weicht ab");
  EXPECT_EQ(record["checks"][0]["file"], "index.html");
  EXPECT_EQ(record["checks"][0]["target_exists"], false);
  EXPECT_EQ(latest_publish_entry(paths)->at("failed_checks"), Json::array({"index.html"}));
  EXPECT_EQ(latest_publish_entry(paths)->at("status"), "verify_failed");
}

TEST_F(PublishWebsiteTest, MissingSourceFailsAndLogsNothing) {
  put(dir / "site.zip", "PK");
  for (const fs::path& source : {dir / "nirgends", dir / "site.zip"}) {
    // publish_website throws here, and in contrast to a failure inside run_publication no log
    // entry is made, so the log file does not come into being.
    try {
      publish_website(paths, settings, source, target);
      FAIL() << source;
    } catch (const WebsiteSourceMissing& error) {
      EXPECT_EQ(std::string(error.what()), "Website-Quelle fehlt: " + source.string());
    }
  }
  EXPECT_FALSE(fs::exists(paths.publish_log_path));
}

TEST_F(PublishWebsiteTest, RefusedTargetIsAFailedPublicationWithItsRecordAndNothingDeleted) {
  put(dir / "keep.txt", "bleibt");
  // The temporary folder contains the program root and with it the source. Mirroring is asked for
  // explicitly, so an accepted target would lose keep.txt.
  const PublicationRun run = run_publication(paths, settings, request_for(dir.path(), false, true), rebuild);

  EXPECT_EQ(to_json(run.record)["status"], "error");
  EXPECT_THAT(to_json(run.record)["error"].get<std::string>(),
              StartsWith("Veröffentlichungsziel abgelehnt: " + dir.path().string()));
  EXPECT_EQ(to_json(run.record)["files"], 0);
  // Leaving out the log copy for a refused target is no logging failure; the entry itself is in
  // the cache log.
  EXPECT_EQ(run.log_error, std::nullopt);
  EXPECT_EQ(bytes_of(dir / "keep.txt"), "bleibt");
  EXPECT_FALSE(fs::exists(dir / "publish-log.json")) << "nothing written into the refused target";
  const Json entry = *latest_publish_entry(paths);
  EXPECT_EQ(entry["status"], "error");
  EXPECT_TRUE(entry["message"].is_null());
  EXPECT_EQ(entry["error"], to_json(run.record)["error"]);
  EXPECT_THAT(format_publish_label(paths), HasSubstr(" | error | " + dir.path().string() + " | Fehler: "));
  EXPECT_EQ(rebuilds, 1) << "no rebuild was asked for";
}

TEST_F(PublishWebsiteTest, PublicationThatFailsHalfWayReportsErrorWithTheFailingPathNeverOk) {
  // The folder data cannot be created over this file, so the copy fails after the rebuild has
  // already succeeded.
  put(target / "data", "a file where the site has a folder");
  const PublicationRun run = run_publication(paths, settings, request_for(target, true), rebuild);
  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(to_json(run.record)["status"], "error");
  EXPECT_THAT(to_json(run.record)["error"].get<std::string>(), HasSubstr((target / "data").string()));
  EXPECT_EQ(to_json(run.record)["source"], paths.site_dir.string());
  // Verification comes after the copy and was not reached, so the list is empty, not absent.
  EXPECT_EQ(to_json(run.record)["checks"], Json::array());
  EXPECT_EQ(latest_publish_entry(paths)->at("status"), "error");
  // The log copy still goes into the target after the failed copy, so the public log reports error
  // as the latest state.
  EXPECT_EQ(Json::parse(bytes_of(target / "publish-log.json"))["latest"]["status"], "error");
}

TEST_F(PublishWebsiteTest, AFailingReleaseSyncBecomesAFailureRecordNamingTheReleaseFolderWithoutThrowing) {
  make_release_folder();
  // This time the obstacle sits in the release folder, so the sync fails before the copy to the
  // target begins.
  put(paths.release_website_dir / "data", "a file where the site has a folder");
  PublicationRun run;
  ASSERT_NO_THROW(run = run_publication(paths, settings, request_for(target, true), rebuild));

  const Json record = to_json(run.record);
  std::vector<std::string> names;
  for (const auto& member : record.items()) names.push_back(member.key());
  // The names are collected in the record's own order, so a changed order fails as well as a
  // missing member; an error record has no message.
  EXPECT_EQ(names, (std::vector<std::string>{"target", "files", "status", "error", "published_at", "public_url",
                                              "source", "bytes", "removed", "mirror", "checks"}));
  EXPECT_EQ(to_json(run.record)["status"], "error");
  EXPECT_THAT(to_json(run.record)["error"].get<std::string>(), HasSubstr((paths.release_website_dir / "data").string()));
  EXPECT_EQ(to_json(run.record)["target"], target.string());
  EXPECT_EQ(to_json(run.record)["source"], paths.release_website_dir.string());
  EXPECT_EQ(to_json(run.record)["public_url"], settings.public_site_url);
  EXPECT_EQ(to_json(run.record)["checks"], Json::array());
  EXPECT_EQ(run.log_error, std::nullopt);
  EXPECT_EQ(latest_publish_entry(paths)->at("error"), to_json(run.record)["error"]);
  EXPECT_FALSE(fs::exists(target / "index.html")) << "nothing was published";
}

TEST_F(PublishWebsiteTest, TheFailureRecordNamesTheReleaseFolderWithoutCopyingIntoIt) {
  make_release_folder();
  // Building the record just looks up which folder would be the source; a sync would have put
  // index.html into the release folder.
  const Json record = to_json(publish_failure_record(paths, settings, target, "kaputt"));
  EXPECT_EQ(record["source"], paths.release_website_dir.string());
  EXPECT_FALSE(fs::exists(paths.release_website_dir / "index.html")) << "no release sync";
  fs::remove_all(paths.release_website_dir);
  EXPECT_EQ(publish_failure_record(paths, settings, target, "kaputt").source, paths.site_dir.string());
}

TEST_F(PublishWebsiteTest, ReadOnlyTargetReportsErrorAndKeepsTheEntryInTheCacheLog) {
  fs::create_directories(target);
  const testing::WriteProtectedFolder locked(target);
  if (!locked.blocks()) GTEST_SKIP() << "no way to stop writes into this folder here";
  const PublicationRun run = run_publication(paths, settings, request_for(target, false), rebuild);
  EXPECT_EQ(to_json(run.record)["status"], "error");
  EXPECT_THAT(to_json(run.record)["error"].get<std::string>(), HasSubstr(target.string()));
  // Two writes fail one after the other. The first is the error of the record; the failed log copy
  // is reported in log_error and does not replace it.
  ASSERT_TRUE(run.log_error.has_value()) << "the log copy into the target fails as well";
  EXPECT_THAT(*run.log_error, HasSubstr((target / "publish-log.json").string()));
  // The cache log lies outside the locked folder, so the entry is still written.
  EXPECT_EQ(latest_publish_entry(paths)->at("status"), "error");
}

}  // namespace
}  // namespace stimmwaage::cache
