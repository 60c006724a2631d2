// The programs killed with SIGKILL at moments spread over their whole run: nothing is lost,
// nothing is logged twice, every store stays readable and no temporary file stays behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fault_fixture.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using testing::ChildProgram;
using testing::Finished;

// Each test first lets a program run to its end, which gives both the expected result and the time
// span for the kills. It then starts the program again for each moment of a logarithmic spread,
// kills it and inspects what is left. The check and scrape tests do this in parallel, so every
// attempt works on its own copy of the settled root. The publication test runs one attempt after
// another on a shared root and target, so each run meets what the previous one left.
class KillTest : public testing::FaultTest {
 protected:
  // Runs `attempt` for each moment on up to four threads; each gets its own index.
  template <typename Attempt>
  static void in_parallel(std::size_t count, const Attempt& attempt) {
    std::vector<std::future<void>> running;
    std::size_t next = 0;
    std::mutex lock;
    for (int worker = 0; worker < 4; ++worker) {
      // The async policy forces a real thread; a deferred task would run only inside get(), one
      // after another.
      running.push_back(std::async(std::launch::async, [&] {
        while (true) {
          std::size_t index = 0;
          {
            std::lock_guard hold(lock);
            if (next == count) return;
            // The index is claimed under the lock, but the attempt runs outside it, otherwise the
            // workers would take turns.
            index = next++;
          }
          attempt(index);
        }
      }));
    }
    // The workers hold references to the locals above, so they must end before this function
    // returns. get() also rethrows what an attempt threw.
    for (auto& worker : running) worker.get();
  }

  static void report(const std::string& what, std::size_t tried, std::size_t killed, double longest) {
    std::cout << fmt::format("{}: {} kills tried, {} landed before the end, moments up to {:.3f} s\n", what, tried,
                             killed, longest);
  }
};

TEST_F(KillTest, ACheckKilledAtAnyMomentLogsEveryDataChangeOnceAtTheNextCheck) {
  // The settled root was checked before this poll existed, so every copy of it still has exactly
  // this change to find.
  add_one_bayern_poll(site());
  const RuntimePaths reference = copy_of_root("reference");
  const Finished whole = run(testing::CACHE_PROGRAM, reference.root.parent_path(), at(reference, {"check"}));
  ASSERT_EQ(whole.code, 0) << whole.err;
  const std::vector<std::string> expected = logged_data_changes(reference);
  // With an empty list, the comparisons below would also pass for a check that logs nothing.
  ASSERT_FALSE(expected.empty());

  // The logarithmic scale puts many kills early. For a run of 3 s and 30 kills, the first 15 fall
  // before about 0.095 s, the geometric middle of 0.003 and 3.
  const auto moments = testing::log_spread(testing::kill_count(), 0.003, whole.took.count());
  std::mutex lock;
  std::size_t landed = 0;
  in_parallel(moments.size(), [&](std::size_t i) {
    const RuntimePaths root = copy_of_root(fmt::format("killed-{}", i));
    const fs::path folder = dir_.path() / fmt::format("output-{}", i);
    fs::create_directories(folder);
    int status = 0;
    {
      ChildProgram check(testing::CACHE_PROGRAM, folder, at(root, {"check"}));
      std::this_thread::sleep_for(moments[i]);
      check.kill_now();
      status = check.wait();
    }
    const Finished next = run(testing::CACHE_PROGRAM, folder, at(root, {"check"}));
    std::lock_guard hold(lock);
    SCOPED_TRACE(fmt::format("killed after {:.4f} s", moments[i].count()));
    // SIGKILL is 9, so a killed child reports 137. A child that ended before its moment reports
    // its own exit code and is not counted.
    if (status == 128 + SIGKILL) ++landed;
    EXPECT_EQ(next.code, 0) << next.err;
    // Both lists are sorted and keep duplicates, so a lost change and one logged twice both break
    // the equality.
    EXPECT_EQ(logged_data_changes(root), expected);
    expect_readable_and_complete(root);
    EXPECT_THAT(temporary_files_in(root.root), ::testing::IsEmpty());
  });
  report("check", moments.size(), landed, moments.back().count());
  EXPECT_GE(landed * 2, moments.size()) << "most kills must land before the check ends";
}

TEST_F(KillTest, AScrapeKilledAtAnyMomentLeavesTheOldOrTheNewDatabaseNeverLess) {
  add_one_bayern_poll(site());
  const RuntimePaths reference = copy_of_root("reference");
  const Finished whole = run(testing::SCRAPE_PROGRAM, reference.root, {});
  ASSERT_EQ(whole.code, 0) << whole.err;
  const std::int64_t old_observations = count_rows(paths_.database_path, "poll_observations");
  const std::int64_t new_observations = count_rows(reference.database_path, "poll_observations");
  const std::int64_t pages = count_rows(paths_.database_path, "pages");
  // The two counts must differ, or the AnyOf below could not tell the old database from the new
  // one.
  ASSERT_GT(new_observations, old_observations);

  const auto moments = testing::log_spread(testing::kill_count(), 0.003, whole.took.count());
  std::mutex lock;
  std::size_t landed = 0;
  in_parallel(moments.size(), [&](std::size_t i) {
    const RuntimePaths root = copy_of_root(fmt::format("scraped-{}", i));
    int status = 0;
    {
      ChildProgram scrape(testing::SCRAPE_PROGRAM, root.root, {});
      std::this_thread::sleep_for(moments[i]);
      scrape.kill_now();
      status = scrape.wait();
    }
    std::lock_guard hold(lock);
    SCOPED_TRACE(fmt::format("killed after {:.4f} s", moments[i].count()));
    if (status == 128 + SIGKILL) ++landed;
    // A failed ASSERT leaves only this attempt; the worker goes on with the next index.
    ASSERT_TRUE(fs::exists(root.database_path));
    support::Database db(root.database_path, support::Database::Mode::read_only);
    EXPECT_EQ(std::get<std::string>(db.query("PRAGMA integrity_check").at(0)[0]), "ok");
    EXPECT_EQ(count_rows(root.database_path, "pages"), pages);
    // The database is read straight after the kill, with no repairing run in between, so any count
    // between old and new would show a half-written state.
    EXPECT_THAT(count_rows(root.database_path, "poll_observations"), ::testing::AnyOf(old_observations, new_observations));
  });
  report("scrape_stimmwaage", moments.size(), landed, moments.back().count());
  EXPECT_GE(landed * 2, moments.size());

  // A clean run removes what the killed ones left.
  const RuntimePaths last = cache::runtime_paths_for(dir_.path() / "scraped-0");
  ASSERT_EQ(run(testing::SCRAPE_PROGRAM, last.root, {}).code, 0);
  EXPECT_THAT(temporary_files_in(last.root), ::testing::IsEmpty());
  EXPECT_EQ(count_rows(last.database_path, "poll_observations"), new_observations);
}

TEST_F(KillTest, APublicationKilledAtAnyMomentLeavesNoTemporaryFileAfterTheNext) {
  fs::copy(fs::path(STIMMWAAGE_SOURCE_DIR) / "site", paths_.site_dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path target = dir_.path() / "public";
  const std::vector<std::string> publish = at(paths_, {"publish", "--target", target.string(), "--no-rebuild"});
  const Finished whole = run(testing::CACHE_PROGRAM, dir_.path(), publish);
  ASSERT_EQ(whole.code, 0) << whole.err;

  std::size_t landed = 0;
  // This loop runs on one thread, so `landed` needs no lock.
  for (const auto moment : testing::log_spread(testing::kill_count(), 0.001, whole.took.count())) {
    SCOPED_TRACE(fmt::format("killed after {:.4f} s", moment.count()));
    {
      ChildProgram killed(testing::CACHE_PROGRAM, dir_.path(), publish);
      std::this_thread::sleep_for(moment);
      killed.kill_now();
      if (killed.wait() == 128 + SIGKILL) ++landed;
    }
    const Finished next = run(testing::CACHE_PROGRAM, dir_.path(), publish);
    EXPECT_EQ(next.code, 0) << next.err;
    EXPECT_THAT(temporary_files_in(target), ::testing::IsEmpty());
    EXPECT_THAT(temporary_files_in(paths_.root), ::testing::IsEmpty());
    // The fallback is a null value, not an object, so falling back to it fails the test.
    EXPECT_TRUE(read_json(target / "publish-log.json", support::Json()).is_object());
  }
  report("publish", testing::kill_count(), landed, whole.took.count());
}

}  // namespace
}  // namespace stimmwaage::cache
