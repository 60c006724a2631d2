/*
 * Checks the log of publications: how a record becomes an entry, how entries are added to the log
 * file, and how the label line is made from an entry. Appending first updates the log in the
 * cache, then writes a copy to the source folder and last one to the target, and several tests
 * rely on that order. The newest entry stands first and is repeated under latest, but the label is
 * taken from the entries. Copies meant for publication name folders without their local paths,
 * while the cache log keeps the full ones.
 */
#include "cache/publish/publish_log.hpp"

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/publish/publish_label.hpp"
#include "cache/publish_test_files.hpp"
#include "cache/store/json_store.hpp"
#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using testing::bytes_of;
using testing::put;

// MatchesRegex compares the whole string, so fractions of a second or an offset in place of the Z
// would fail.
constexpr const char* TIME_STAMP = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";

// Returns the names in the order the object holds them. Json keeps the order of insertion, so
// comparing the list checks the layout of the file as well.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// Gives each test an empty temporary root without a log. The members are initialised from one
// another, dir first, then paths, then site, so their order must stay. The target lies beside the
// root and not in it, which makes it a permitted place for a copy.
class PublishLogTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  RuntimePaths paths = runtime_paths_for(dir / "root");
  fs::path site = paths.site_dir;
  fs::path target = dir / "public";

  // A successful record that the tests change as they need. The removed count and the mirror flag
  // are left at their defaults, so the expected entry shows these as 0 and false.
  PublishRecord ok_record(const std::string& published_at = "2025-03-01T12:00:00Z") const {
    PublishRecord record;
    record.status = "ok";
    record.message = "Webseite veröffentlicht: 5 Dateien nach " + target.string();
    record.published_at = published_at;
    record.public_url = "https://larmo-software.example/larmo-software/StimmwaageMonitor/";
    record.source = site.string();
    record.target = target.string();
    record.files = 5;
    record.bytes = 1234;
    record.checks = {FileCheck{"index.html", true, "aa", "aa", true}};
    return record;
  }
};

TEST_F(PublishLogTest, FirstEntryCreatesTheLogWithEntriesLatestAndUpdatedAt) {
  // No trigger is passed, so the entry gets the default, manual.
  const Json entry = to_json(append_publish_log_entry(paths, ok_record()));
  const Json log = read_json(paths.publish_log_path, Json());
  EXPECT_THAT(member_names(log), ElementsAre("entries", "latest", "updated_at"));
  EXPECT_EQ(log["entries"], Json::array({entry}));
  EXPECT_EQ(log["latest"], entry);
  EXPECT_THAT(log["updated_at"].get<std::string>(), MatchesRegex(TIME_STAMP));
  // The record's only check passed, so failed_checks is an empty list and not a missing member.
  EXPECT_EQ(entry, (Json{{"published_at", "2025-03-01T12:00:00Z"},
                         {"trigger", "manual"},
                         {"status", "ok"},
                         {"message", "Webseite veröffentlicht: 5 Dateien nach " + target.string()},
                         {"public_url", "https://larmo-software.example/larmo-software/StimmwaageMonitor/"},
                         {"source", site.string()},
                         {"target", target.string()},
                         {"files", 5},
                         {"bytes", 1234},
                         {"removed", 0},
                         {"mirror", false},
                         {"failed_checks", Json::array()},
                         {"error", ""}}));
  EXPECT_EQ(format_publish_label(paths), "Letzte Veröffentlichung: 2025-03-01T12:00:00Z | ok | " + target.string());
}

TEST_F(PublishLogTest, PublishedCopiesNameTheFoldersWithoutTheirLocalPaths) {
  PublishRecord record = ok_record();
  // The path goes on below the target folder, which tests the replacement inside a longer text:
  // ".../public/data/summary.json" must become "public/data/summary.json".
  record.error = "Prüfung fehlgeschlagen: " + (target / "data/summary.json").string();
  append_publish_log_entry(paths, record, "auto");
  const std::string cache_log = bytes_of(paths.publish_log_path);
  EXPECT_NE(cache_log.find("\"target\": \"" + target.string() + "\""), std::string::npos) << "the local log keeps the paths";
  const std::string copy = bytes_of(site / "publish-log.json");
  EXPECT_EQ(bytes_of(target / "publish-log.json"), copy);
  // Searches the whole copy for the temporary folder, so a path left over in any member is found,
  // not just in those compared below.
  EXPECT_EQ(copy.find(dir.path().string()), std::string::npos) << copy;
  const Json shown = Json::parse(copy);
  // The same entry is stored twice in the file, and both places have to be shortened.
  for (const Json& entry : {shown["entries"][0], shown["latest"]}) {
    EXPECT_EQ(entry["target"], target.filename().string());
    EXPECT_EQ(entry["source"], site.filename().string());
    EXPECT_EQ(entry["message"], "Webseite veröffentlicht: 5 Dateien nach " + target.filename().string());
    EXPECT_EQ(entry["error"], "Prüfung fehlgeschlagen: " + target.filename().string() + "/data/summary.json");
  }
  EXPECT_EQ(shown["entries"][0]["trigger"], "auto");
  EXPECT_NE(copy.find("veröffentlicht"), std::string::npos) << "umlauts as themselves";
}

TEST_F(PublishLogTest, TheTwoHundredAndFirstEntryDropsTheOldest) {
  Json entries = Json::array();
  // Makes a full log with the newest entry first, its files count serving as a number: 200 at the
  // front, 1 at the end.
  for (int i = 200; i >= 1; --i) entries.push_back(Json{{"published_at", "old"}, {"files", i}});
  put(paths.publish_log_path, Json{{"entries", entries}}.dump());
  append_publish_log_entry(paths, ok_record());
  const Json log = read_publish_log(paths);
  ASSERT_EQ(log["entries"].size(), 200u);
  // The new entry pushes the others back by one, so index i holds number 201 - i: 200 at index 1
  // and 2 at index 199. Number 1 would be at index 200, past the limit of 200 entries.
  EXPECT_EQ(log["entries"][0]["files"], 5);
  EXPECT_EQ(log["entries"][1]["files"], 200);
  EXPECT_EQ(log["entries"][199]["files"], 2) << "the oldest, number 1, is gone";
}

TEST_F(PublishLogTest, LogReadFromFileKeepsItsMemberOrderAndExtraMembers) {
  put(paths.publish_log_path, R"({"updated_at": "2025-01-01T00:00:00Z", "note": "von Hand", "entries": []})");
  append_publish_log_entry(paths, ok_record());
  const Json log = read_publish_log(paths);
  // The members already there keep their places, although updated_at gets a new value. Only latest
  // was missing, so it is added at the end.
  EXPECT_THAT(member_names(log), ElementsAre("updated_at", "note", "entries", "latest"));
  EXPECT_EQ(log["note"], "von Hand");
  EXPECT_EQ(log["entries"].size(), 1u);
}

TEST_F(PublishLogTest, LogThatIsNoJsonObjectIsReplacedByAFreshOne) {
  // The last case is a JSON object, but its entries member is text and not a list, so it counts as
  // unusable too. Reading any of these gives no entry, and the next append starts again with a
  // single one.
  for (const char* broken : {"", "{", "[1, 2]", "\"text\"", R"({"entries": "none"})"}) {
    SCOPED_TRACE(broken);
    put(paths.publish_log_path, broken);
    EXPECT_FALSE(latest_publish_entry(paths).has_value());
    EXPECT_EQ(format_publish_label(paths), "Letzte Veröffentlichung: noch keine");
    append_publish_log_entry(paths, ok_record());
    EXPECT_EQ(read_publish_log(paths)["entries"].size(), 1u);
  }
}

TEST_F(PublishLogTest, EntriesFollowTheRecordTheyAreBuiltFrom) {
  PublishRecord verify_failed = ok_record();
  verify_failed.status = "verify_failed";
  // One check passed, one found a different digest, and one found no file at all, hence no digest.
  // The last two are both reported as failed, by path and in the order of the checks.
  verify_failed.checks = {FileCheck{"index.html", true, "aa", "aa", true},
                          FileCheck{"data/summary.json", false, "bb", "cc", true},
                          FileCheck{"publish-log.json", false, "dd", std::nullopt, false}};
  EXPECT_EQ(publish_log_entry(verify_failed, "auto").failed_checks,
            (std::vector<std::string>{"data/summary.json", "publish-log.json"}));

  // Sets only what is known when a publication breaks off. The entry must still have all its
  // members, so that readers of the log need not tell failures from successes by their layout.
  PublishRecord failure;
  failure.status = "error";
  failure.error = "Kein Zugriff";
  failure.source = site.string();
  failure.target = target.string();
  const Json entry = to_json(publish_log_entry(failure, "auto"));
  EXPECT_THAT(member_names(entry), ElementsAre("published_at", "trigger", "status", "message", "public_url", "source",
                                               "target", "files", "bytes", "removed", "mirror", "failed_checks",
                                               "error"));
  EXPECT_EQ(entry["status"], "error");
  // A missing message is written as null, whereas a missing error is written as an empty text.
  EXPECT_TRUE(entry["message"].is_null());
  EXPECT_EQ(entry["files"], 0);
  EXPECT_EQ(entry["mirror"], false);
  EXPECT_EQ(entry["failed_checks"], Json::array());
  EXPECT_EQ(entry["error"], "Kein Zugriff");
  EXPECT_THAT(entry["published_at"].get<std::string>(), MatchesRegex(TIME_STAMP)) << "empty means now";
  // The label can be made from an entry that was never written to the log; here only the entry
  // passed in is used.
  EXPECT_EQ(format_publish_label(paths, entry),
            "Letzte Veröffentlichung: " + entry["published_at"].get<std::string>() + " | error | " + target.string() +
                " | Fehler: Kein Zugriff");
  EXPECT_EQ(to_json(publish_log_entry(ok_record(), "manual"))["error"], "") << "a result has no error";
}

TEST_F(PublishLogTest, LabelTexts) {
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), "Letzte Veröffentlichung: noch keine"},
      {Json{{"target", "/srv/www"}}, "Letzte Veröffentlichung: ohne Zeit | unbekannt | /srv/www"},
      {Json{{"published_at", ""}, {"status", ""}, {"target", "/srv/www"}, {"error", ""}},
       "Letzte Veröffentlichung: ohne Zeit | unbekannt | /srv/www"},
      {Json{{"published_at", "2025-03-01T12:00:00Z"}, {"status", "verify_failed"}},
       "Letzte Veröffentlichung: 2025-03-01T12:00:00Z | verify_failed | "},
      {Json{{"published_at", "2025-03-01T12:00:00Z"}, {"status", "error"}, {"target", "N:\\web"}, {"error", "voll"}},
       "Letzte Veröffentlichung: 2025-03-01T12:00:00Z | error | N:\\web | Fehler: voll"},
  };
  for (const auto& [entry, label] : cases) EXPECT_EQ(format_publish_label(paths, entry), label) << entry.dump();

  EXPECT_EQ(format_publish_label(paths), "Letzte Veröffentlichung: noch keine") << "no log file";
  // The log has a latest member but no entries. If the label were taken from latest, it would show
  // the status ok here.
  put(paths.publish_log_path, R"({"entries": [], "latest": {"status": "ok"}})");
  EXPECT_EQ(format_publish_label(paths), "Letzte Veröffentlichung: noch keine") << "latest is not used";
}

TEST_F(PublishLogTest, CopyThatCannotBeWrittenFailsButLeavesTheEntryInTheCacheLog) {
  // An ordinary file in the place of the folder makes writing the copy in the target fail.
  put(target, "a file where the target folder should be");
  EXPECT_THROW(append_publish_log_entry(paths, ok_record()), std::exception);
  // The cache log is written before the copies, so the entry outlasts the failure and the caller
  // still learns of it through the exception.
  EXPECT_EQ(read_publish_log(paths)["entries"].size(), 1u);
  EXPECT_TRUE(fs::exists(site / "publish-log.json")) << "the source copy comes first";
}

TEST_F(PublishLogTest, FailureRecordOfARefusedTargetWritesNoCopyThere) {
  PublishRecord failure = ok_record();
  // The target is the folder that contains the program's root. A copy there is left out without an
  // exception, and the copy in the site folder is still written.
  failure.target = paths.root.parent_path().string();
  append_publish_log_entry(paths, failure);
  EXPECT_FALSE(fs::exists(paths.root.parent_path() / "publish-log.json"));
  EXPECT_TRUE(fs::exists(site / "publish-log.json"));
}

TEST_F(PublishLogTest, RecordWithoutSourceStillGetsItsCopyInTheTarget) {
  // The target below is relative, so the working directory decides where it is; here it means the
  // folder public in the temporary directory.
  const testing::WorkingDirectory inside(dir.path());
  PublishRecord failure;
  failure.status = "error";
  failure.target = "public";
  failure.error = "x";
  append_publish_log_entry(paths, failure);
  // The copy is found although the record names no source, so an empty source skips only its own
  // copy.
  EXPECT_EQ(Json::parse(bytes_of(dir / "public" / "publish-log.json"))["latest"]["target"], "public");
}

}  // namespace
}  // namespace stimmwaage::cache
