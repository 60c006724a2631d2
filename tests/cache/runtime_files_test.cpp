/*
 * Exercises ensure_runtime_files on a temporary root and a small shipped folder built afresh for
 * each test. Every test arranges what already exists, runs the call and then compares the
 * resulting tree, file contents or file times. Together they pin down a rule by folder: a data or
 * site folder that is missing gets copied whole, an existing one keeps its contents, and site/data
 * and the cache folder are created either way.
 */
#include "cache/store/runtime_files.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/temp_dir.hpp"

namespace stimmwaage::cache {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// Replaces a file that exists already. The stream is a temporary, so the file is closed when the
// statement ends and its time can be set afterwards.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths below the folder, relative and with "/" separators.
std::vector<std::string> tree(const fs::path& folder) {
  // Folders are listed as well as files. The walk has no specified order, hence the unordered
  // matchers in the tests.
  std::vector<std::string> result;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    result.push_back(entry.path().lexically_relative(folder).generic_string());
  }
  return result;
}

class RuntimeFilesTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // shipped and paths are built from dir, so dir has to stay declared before them.
  fs::path shipped = dir / "resources";
  RuntimePaths paths = runtime_paths_for(dir / "root");
  // Well in the past, so that a copy with fresh times cannot match by accident.
  fs::file_time_type shipped_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

  void SetUp() override {
    put(shipped / "data" / "stimmwaage.sqlite", "database");
    put(shipped / "data" / "rules" / "coalition_rules.json", "{}");
    put(shipped / "site" / "index.html", "<html></html>");
    // The times are set after all files are written, because adding an entry to a folder changes
    // that folder's own time.
    for (const char* file : {"data/stimmwaage.sqlite", "data/rules/coalition_rules.json", "site/index.html",
                             "data/rules", "data", "site"}) {
      fs::last_write_time(shipped / file, shipped_time);
    }
  }
};

TEST_F(RuntimeFilesTest, FirstRunCopiesTheShippedFoldersWithTheirFileTimes) {
  ensure_runtime_files(paths, shipped);
  EXPECT_THAT(tree(paths.root),
              UnorderedElementsAre("data", "data/stimmwaage.sqlite", "data/rules", "data/rules/coalition_rules.json",
                                   "site", "site/index.html", "site/data", "cache"));
  EXPECT_EQ(bytes_of(paths.data_dir / "rules" / "coalition_rules.json"), "{}");
  // The site folder is not in this list: it gains site/data, which has no shipped counterpart.
  for (const char* file : {"data/stimmwaage.sqlite", "data/rules/coalition_rules.json", "site/index.html",
                           "data/rules"}) {
    EXPECT_EQ(fs::last_write_time(paths.root / file), shipped_time) << file;
  }
}

TEST_F(RuntimeFilesTest, ExistingDataFolderIsKeptAndOnlyTheSiteIsCopied) {
  // The folder holds a database but no rules. The rules must not be filled in, since the choice is
  // made for the folder and not for single files.
  put(paths.data_dir / "stimmwaage.sqlite", "the user's own database");
  ensure_runtime_files(paths, shipped);
  EXPECT_THAT(tree(paths.data_dir), UnorderedElementsAre("stimmwaage.sqlite"));
  EXPECT_EQ(bytes_of(paths.database_path), "the user's own database");
  EXPECT_TRUE(fs::is_regular_file(paths.site_dir / "index.html"));
  EXPECT_TRUE(fs::is_directory(paths.site_data_dir));
  EXPECT_TRUE(fs::is_directory(paths.cache_dir));
}

TEST_F(RuntimeFilesTest, RepeatedCallsChangeNothingAndNeverCopyNewerShippedFiles) {
  ensure_runtime_files(paths, shipped);
  put(paths.cache_dir / "status.json", "{}");
  put(shipped / "site" / "index.html", "<html>newer</html>");
  // One shipped file is now changed and one is new; the tree comparison catches a copy of the new
  // one, the content check a copy of the changed one.
  put(shipped / "site" / "added.js", "");
  const auto before = tree(paths.root);
  ensure_runtime_files(paths, shipped);
  EXPECT_EQ(tree(paths.root), before);
  EXPECT_EQ(bytes_of(paths.site_dir / "index.html"), "<html></html>");
}

TEST_F(RuntimeFilesTest, DevelopmentRunWithResourcesInTheRootCopiesNothing) {
  const RuntimePaths same = runtime_paths_for(shipped);
  // The added "." spells the same folder differently, so a plain comparison of the two path texts
  // would miss that source and target are one.
  ensure_runtime_files(same, shipped / "." );
  EXPECT_THAT(tree(shipped), UnorderedElementsAre("data", "data/stimmwaage.sqlite", "data/rules",
                                                  "data/rules/coalition_rules.json", "site", "site/index.html",
                                                  "site/data", "cache"));
  EXPECT_EQ(fs::last_write_time(shipped / "data" / "stimmwaage.sqlite"), shipped_time);
}

TEST_F(RuntimeFilesTest, MissingShippedFolderIsSkipped) {
  // The site folder in the root is still created, but with nothing in it except data.
  fs::remove_all(shipped / "site");
  ensure_runtime_files(paths, shipped);
  EXPECT_TRUE(fs::is_regular_file(paths.database_path));
  EXPECT_THAT(tree(paths.site_dir), UnorderedElementsAre("data"));
}

}  // namespace
}  // namespace stimmwaage::cache
