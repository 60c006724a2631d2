// The monitor status and its copy for the web site.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cache/monitor/monitor_status.hpp"
#include "cache/store/json_store.hpp"
#include "cache/store/runtime_paths.hpp"
#include "common/temp_dir.hpp"
#include "support/atomic_file.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using support::Json;

// Each test writes through paths_ into its own temporary folder, then compares the file at
// status_path with the copy in site_data_dir.
class MonitorStatusTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  RuntimePaths paths_ = runtime_paths_for(dir_.path());
  Settings settings_;  // the default check interval
  fs::path copy() const { return paths_.site_data_dir / "status.json"; }
};

TEST_F(MonitorStatusTest, TheSiteGetsTheSameBytesWithTheSameTime) {
  // The first count ends up in the message and the alert is on, though the call passes neither a
  // text nor a flag.
  const Status written = write_check_status(paths_, settings_, CheckCounts{2, 1, 0});
  EXPECT_EQ(written.message, "2 relevante Datenänderungen gefunden");
  EXPECT_EQ(support::read_file(copy()), support::read_file(paths_.status_path));
  EXPECT_EQ(fs::last_write_time(copy()), fs::last_write_time(paths_.status_path));
  const Json status = read_json(paths_.status_path, Json());
  std::vector<std::string> members;
  for (const auto& [name, value] : status.items()) members.push_back(name);
  // ElementsAre also checks the order, so the members must be written in this sequence.
  EXPECT_THAT(members, ::testing::ElementsAre("updated_at", "message", "alert", "poll_interval_seconds",
                                              "changed_count", "page_changed_count", "error_count"));
  EXPECT_EQ(status["alert"], true);
  // The setting is in minutes and the status in seconds: 180 * 60 = 10800.
  EXPECT_EQ(status["poll_interval_seconds"], 10800);
}

TEST_F(MonitorStatusTest, EveryWriteReplacesTheWholeStatus) {
  write_status(paths_, settings_, "x", true, CheckCounts{3, 0, 0});
  EXPECT_EQ(read_json(paths_.status_path, Json())["changed_count"], 3);
  Settings hourly = settings_;
  hourly.check_interval_minutes = 60;
  // Called without an alert flag or counts, so the alert is false, and changed_count from the
  // write before must be gone rather than merged in.
  write_status(paths_, hourly, STATUS_ACKNOWLEDGED);
  const Json status = read_json(copy(), Json());
  EXPECT_EQ(status["message"], "Änderungen quittiert");
  EXPECT_EQ(status["alert"], false);
  EXPECT_EQ(status["poll_interval_seconds"], 3600) << "the interval of the settings in force";
  EXPECT_FALSE(status.contains("changed_count"));
}

// A check and an acknowledgement at the same time: whoever wrote last, both files agree.
TEST_F(MonitorStatusTest, WritersOnTwoThreadsNeverLeaveTheFilesApart) {
  write_status(paths_, settings_, STATUS_READY);
  std::vector<std::thread> writers;
  for (int t = 0; t < 2; ++t) {
    writers.emplace_back([&, t] {
      // Both threads end with i = 99, so whichever writes last leaves changed_count at 99, while
      // the message may be either one. t is captured by value because the loop goes on changing it
      // while the threads run.
      for (int i = 0; i < 100; ++i) write_status(paths_, settings_, t == 0 ? "Bereit" : "Änderungen quittiert", false, CheckCounts{static_cast<std::size_t>(i), 0, 0});
    });
  }
  // Joining first means no write is under way during the comparison; destroying a std::thread that
  // is still joinable would end the program.
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(support::read_file(copy()), support::read_file(paths_.status_path));
  EXPECT_EQ(read_json(copy(), Json())["changed_count"], 99);
  // The folder may hold nothing but status.json, so a temporary file that outlives its write fails
  // the test.
  for (const fs::directory_entry& entry : fs::directory_iterator(paths_.site_data_dir)) {
    EXPECT_EQ(entry.path().filename(), "status.json") << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace stimmwaage::cache
