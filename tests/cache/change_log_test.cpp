// The change log: newest first, stable for equal times, cut to 500.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cache/monitor/change_log.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_paths.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::cache {
namespace {

using support::Json;
using ::testing::ElementsAre;

// Only the time, which decides the order, and the title, which tells entries apart in the results,
// vary; the type is fixed.
ChangeEntry entry(const std::string& detected_at, const std::string& title) {
  ChangeEntry entry;
  entry.detected_at = detected_at;
  entry.type = "page_changed";
  entry.title = title;
  return entry;
}

// Reads the stored file, not a returned value, so the tests see what was really written. The log
// must already hold an entries member, as the const lookup cannot add one.
std::vector<std::string> titles(const RuntimePaths& paths) {
  std::vector<std::string> result;
  const Json log = read_json(paths.change_log_path, Json());
  for (const Json& e : log["entries"]) result.push_back(e.value("title", ""));
  return result;
}

// dir_ has to stay declared before paths_, because members are initialised in that order and
// paths_ is built from dir_. GoogleTest makes a new fixture for each test, so no log carries over.
class ChangeLogTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
};

// Three entries share 2 January: the stored "old b" comes before "new 1" and "new 3", which keep
// the order they were passed in. An empty time sorts behind every real one.
TEST_F(ChangeLogTest, EntriesStandNewestFirstAndEqualTimesKeepTheirOrder) {
  append_change_log(paths_, {entry("2025-01-02T00:00:00Z", "old b"), entry("2025-01-01T00:00:00Z", "old a")});
  append_change_log(paths_, {entry("2025-01-02T00:00:00Z", "new 1"), entry("2025-01-03T00:00:00Z", "new 2"),
                             entry("2025-01-02T00:00:00Z", "new 3"), entry("", "no time")});
  EXPECT_THAT(titles(paths_), ElementsAre("new 2", "old b", "new 1", "new 3", "old a", "no time"));
  const Json log = read_json(paths_.change_log_path, Json());
  std::vector<std::string> members;
  for (const auto& [name, value] : log.items()) members.push_back(name);
  // Sorted member names would put entries first, so this also relies on Json keeping insertion
  // order.
  EXPECT_THAT(members, ElementsAre("updated_at", "entries"));
}

// 495 stored and 10 new entries make 505, so five have to go, and they must come from the old end.
TEST_F(ChangeLogTest, TheNewest500AreKept) {
  ChangeEntries old_entries;
  // i becomes minutes and seconds, so 494 gives 00:08:14. Each time is distinct and the list is
  // passed oldest first.
  for (int i = 0; i < 495; ++i) old_entries.push_back(entry(fmt::format("2025-01-01T00:{:02}:{:02}Z", i / 60, i % 60), "old"));
  append_change_log(paths_, old_entries);
  ChangeEntries new_entries;
  for (int i = 0; i < 10; ++i) new_entries.push_back(entry(fmt::format("2025-02-01T00:00:{:02}Z", i), "new"));
  append_change_log(paths_, new_entries);
  const Json log = read_json(paths_.change_log_path, Json());
  ASSERT_EQ(log["entries"].size(), 500u);
  // The last one passed, i = 9, is the newest and moves to the front.
  EXPECT_EQ(log["entries"][0]["detected_at"], "2025-02-01T00:00:09Z");
  // The five oldest went.
  EXPECT_EQ(log["entries"][499]["detected_at"], "2025-01-01T00:00:05Z");
}

// Nothing to add means no write at all: no file is created, and even an unreadable one keeps its
// bytes. The next test starts from the same broken text but adds an entry, and there the file is
// replaced.
TEST_F(ChangeLogTest, AnEmptyListLeavesTheFileAlone) {
  append_change_log(paths_, {});
  EXPECT_FALSE(std::filesystem::exists(paths_.change_log_path));
  support::write_file_atomically(paths_.change_log_path, "{ kaputt");
  append_change_log(paths_, {});
  EXPECT_EQ(support::read_file(paths_.change_log_path), "{ kaputt");
}

TEST_F(ChangeLogTest, AnUnreadableLogIsReplacedAsIfEmpty) {
  support::write_file_atomically(paths_.change_log_path, "{ kaputt");
  append_change_log(paths_, {entry("2025-01-01T00:00:00Z", "a")});
  EXPECT_THAT(titles(paths_), ElementsAre("a"));
  // This text is valid JSON, but its entries member is not a list; it counts as empty just like
  // the broken text above.
  support::write_file_atomically(paths_.change_log_path, R"({"entries": "no list", "other": 1})");
  append_change_log(paths_, {entry("2025-01-01T00:00:00Z", "b")});
  EXPECT_THAT(titles(paths_), ElementsAre("b"));
}

// The stored entry has an extra note member and no title. It has to pass through an append
// unchanged, so it must not be cut down to a fixed set of members.
TEST_F(ChangeLogTest, StoredEntriesKeepTheirBytesWhateverTheirShape) {
  const std::string stored =
      R"({"details": "von Hand", "detected_at": "2025-01-01T00:00:00Z", "note": [1, 2], "type": "x"})";
  support::write_file_atomically(paths_.change_log_path, R"({"updated_at": "T", "entries": [)" + stored + "]}");
  append_change_log(paths_, {entry("2025-01-02T00:00:00Z", "new")});
  const Json log = read_json(paths_.change_log_path, Json());
  // The added entry is a day newer and takes index 0, which leaves the stored one at 1. Comparing
  // the dumps checks the member order as well.
  EXPECT_EQ(log["entries"][1].dump(), Json::parse(stored).dump());
}

// The page without a title shows its url in that place. The two hashes are written for a page
// change but left out of the other kinds.
TEST(ChangeEntriesTest, EntriesHaveTheirMembersInOrder) {
  ManifestPage page;
  page.url = "https://x.example/a.htm";
  page.title = "";
  ManifestPage forsa;
  forsa.url = "u";
  forsa.title = "Forsa";
  EXPECT_EQ(to_json(page_changed_entry("T", page, "aa", "bb")).dump(),
            R"({"detected_at":"T","type":"page_changed","title":"https://x.example/a.htm","url":"https://x.example/a.htm",)"
            R"("old_hash":"aa","new_hash":"bb","details":"HTML-Inhalt geändert"})");
  EXPECT_EQ(to_json(fetch_error_entry("T", forsa, "HTTP 503 for u")).dump(),
            R"({"detected_at":"T","type":"fetch_error","title":"Forsa","url":"u","details":"HTTP 503 for u"})");
  // The page count ends up inside the details text, and the url is written even though it is
  // empty.
  EXPECT_EQ(to_json(baseline_entry("T", 28)).dump(),
            R"({"detected_at":"T","type":"baseline","title":"Cache-Basis erzeugt","url":"","details":"28 Datenseiten im Manifest"})");
  // Read back from the log, an entry is the one that was written.
  const ChangeEntry changed = page_changed_entry("T", page, "aa", "bb");
  // Checks that reading is the inverse of writing, on the kind of entry that also carries the
  // hashes.
  EXPECT_EQ(change_entry_from_json(to_json(changed)), changed);
}

}  // namespace
}  // namespace stimmwaage::cache
